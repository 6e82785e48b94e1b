#include "syntax/stream.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "syntax/group_source.hpp"

namespace tfwrap {

TokenStream::TokenStream(std::vector<Token> tokens)
    : storage_(new Storage{std::move(tokens), nullptr}),
      begin_(0),
      end_(static_cast<std::uint32_t>(storage_->tokens.size())) {}

TokenStream::TokenStream(std::vector<Token> tokens, GroupSource* source)
    : storage_(new Storage{std::move(tokens), source}),
      begin_(0),
      end_(static_cast<std::uint32_t>(storage_->tokens.size())) {}

TokenStream::TokenStream(const TokenStream& other) noexcept
    : storage_(other.storage_), begin_(other.begin_), end_(other.end_) {
  if (storage_) ++storage_->refs;
}

TokenStream::TokenStream(TokenStream&& other) noexcept
    : storage_(std::exchange(other.storage_, nullptr)), begin_(other.begin_), end_(other.end_) {}

TokenStream& TokenStream::operator=(const TokenStream& other) noexcept {
  if (other.storage_) ++other.storage_->refs;
  drop();
  storage_ = other.storage_;
  begin_ = other.begin_;
  end_ = other.end_;
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    drop();
    storage_ = std::exchange(other.storage_, nullptr);
    begin_ = other.begin_;
    end_ = other.end_;
  }
  return *this;
}

[[gnu::noinline]] TokenStream::~TokenStream() { drop(); }

void TokenStream::drop() noexcept {
  if (storage_ && --storage_->refs == 0) delete storage_;
}

TokenStream TokenStream::slice(std::uint32_t first, std::uint32_t last) const {
  TokenStream out(*this);
  out.begin_ = begin_ + first;
  out.end_ = begin_ + std::max(first, last);
  return out;
}

namespace {

/// The flat index after at most `trees` trees of `f` from `begin`, not past
/// `end`.
std::uint32_t after_trees(std::span<const Token> f, std::uint32_t begin, std::uint32_t end,
                          std::uint32_t trees) {
  std::uint32_t at = begin;
  for (; trees > 0 && at < end; --trees) at += f[at].tree_size();
  return std::min(at, end);
}

// Only the bridge makes lazy groups, and every stream of an expansion
// through it carries the bridge's source; a stream without one that holds a
// lazy group was put together wrongly by the core.
[[noreturn]] void no_source_for(const Token& head) {
  throw std::logic_error("the content of lazy group " + std::to_string(head.origin) +
                         " was asked of a stream without a group source");
}

}  // namespace

TokenStream TokenStream::first_trees(std::uint32_t trees) const {
  return slice(0, after_trees(flat(), 0, flat_size(), trees));
}

TokenStream TokenStream::group_content(std::uint32_t index) const {
  const Token& head = flat()[index];
  if (!head.lazy) return slice(index + 1, index + 1 + head.size);
  if (!storage_->source) no_source_for(head);
  return storage_->source->content(head);
}

TokenStream TokenStream::group_start(std::uint32_t index, std::uint32_t trees) const {
  const Token& head = flat()[index];
  if (!head.lazy) {
    const std::uint32_t begin = index + 1;
    return slice(begin, after_trees(flat(), begin, begin + head.size, trees));
  }
  if (!storage_->source) no_source_for(head);
  return storage_->source->prefix(head, trees);
}

TokenStream TokenStream::loaded() const {
  return loaded([](const Token&) { return true; });
}

TokenStream TokenStream::loaded(bool (*want)(const Token&)) const {
  const auto f = flat();
  // std::none_of rather than a plain loop: its unrolled search measured
  // cheaper for this scan (instructions per expansion).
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
    frames.push_back({stream.group_content(i), 0, out.size() - 1});
  }
  return TokenStream(std::move(out), source());
}

std::size_t TokenStream::tree_count() const {
  std::size_t n = 0;
  auto f = flat();
  for (TreeIterator it(f.data(), f.data() + f.size()); !it.done(); it.next()) ++n;
  return n;
}

}  // namespace tfwrap
