#include "syntax/stream.hpp"

namespace tfwrap {

TokenStream::TokenStream(std::vector<Token> tokens)
    : storage_(std::make_shared<const std::vector<Token>>(std::move(tokens))),
      begin_(0),
      end_(static_cast<std::uint32_t>(storage_->size())) {}

TokenStream TokenStream::slice(std::uint32_t first, std::uint32_t last) const {
  TokenStream out;
  if (first >= last) return out;
  out.storage_ = storage_;
  out.begin_ = begin_ + first;
  out.end_ = begin_ + last;
  return out;
}

TokenStream TokenStream::group_content(std::uint32_t index) const {
  const Token& head = flat()[index];
  return slice(index + 1, index + 1 + head.size);
}

std::size_t TokenStream::tree_count() const {
  std::size_t n = 0;
  auto f = flat();
  for (TreeIterator it(f.data(), f.data() + f.size()); !it.done(); it.next()) ++n;
  return n;
}

}  // namespace tfwrap
