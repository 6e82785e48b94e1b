#include "syntax/stream.hpp"

#include <algorithm>

#include "syntax/group_source.hpp"

namespace tfwrap {

TokenStream::TokenStream(std::vector<Token> tokens)
    : storage_(std::make_shared<const Storage>(Storage{std::move(tokens), nullptr, std::nullopt})),
      begin_(0),
      end_(static_cast<std::uint32_t>(storage_->tokens.size())) {}

TokenStream::TokenStream(std::vector<Token> tokens, GroupSource* source, const Token* head)
    : storage_(std::make_shared<const Storage>(
          Storage{std::move(tokens), source, head ? std::optional<Token>(*head) : std::nullopt})),
      begin_(0),
      end_(static_cast<std::uint32_t>(storage_->tokens.size())) {}

TokenStream TokenStream::slice(std::uint32_t first, std::uint32_t last) const {
  // An empty slice keeps its place in the storage: the empty content of a
  // group still knows its group (`enclosing_group`).
  TokenStream out;
  out.storage_ = storage_;
  out.begin_ = begin_ + first;
  out.end_ = begin_ + std::max(first, last);
  return out;
}

TokenStream TokenStream::group_content(std::uint32_t index) const {
  const Token& head = flat()[index];
  if (head.lazy) return storage_->source ? storage_->source->content(head) : TokenStream();
  return slice(index + 1, index + 1 + head.size);
}

const Token* TokenStream::enclosing_group() const {
  if (!storage_) return nullptr;
  if (begin_ == 0) {
    return storage_->head && end_ == storage_->tokens.size() ? &*storage_->head : nullptr;
  }
  const Token& head = storage_->tokens[begin_ - 1];
  return head.is_group() && !head.lazy && head.size == end_ - begin_ ? &head : nullptr;
}

TokenStream TokenStream::loaded() const {
  return loaded([](const Token&) { return true; }, nullptr);
}

TokenStream TokenStream::loaded(bool (*want)(const Token&), GroupSource* fallback) const {
  const auto f = flat();
  if (std::none_of(f.begin(), f.end(), [&](const Token& t) { return t.lazy && want(t); })) {
    return *this;
  }
  // Copies tree by tree with an explicit stack, so any depth is fine: each
  // frame is a stream being copied, the next entry in it, and the copied
  // head whose size is patched when the frame ends.
  constexpr std::size_t kTop = SIZE_MAX;
  struct Frame {
    TokenStream stream;
    std::uint32_t next;
    std::size_t head;
  };
  std::vector<Token> out;
  out.reserve(f.size());
  std::vector<Frame> frames;
  frames.push_back({*this, 0, kTop});
  while (!frames.empty()) {
    if (frames.back().next >= frames.back().stream.flat_size()) {
      const std::size_t head = frames.back().head;
      if (head != kTop) out[head].size = static_cast<std::uint32_t>(out.size() - head - 1);
      frames.pop_back();
      continue;
    }
    const TokenStream stream = frames.back().stream;
    const std::uint32_t i = frames.back().next;
    const Token& tok = stream.flat()[i];
    frames.back().next += tok.tree_size();
    out.push_back(tok);
    if (!tok.is_group() || (tok.lazy && !want(tok))) continue;
    out.back().lazy = false;
    TokenStream content = tok.lazy && !stream.source() && fallback ? fallback->content(tok)
                                                                    : stream.group_content(i);
    frames.push_back({std::move(content), 0, out.size() - 1});
  }
  return TokenStream(std::move(out), source() ? source() : fallback);
}

std::size_t TokenStream::tree_count() const {
  std::size_t n = 0;
  auto f = flat();
  for (TreeIterator it(f.data(), f.data() + f.size()); !it.done(); it.next()) ++n;
  return n;
}

}  // namespace tfwrap
