/*
 * Builds error messages and is the one place where heap-held errors are allocated, copied and
 * deleted. A pointer from new_error or copy_error belongs to whoever receives it, normally a
 * Result, and ends in delete_error.
 */
#include "syntax/error.hpp"

namespace tfwrap {

Error::Error(std::string text, SpanId from, SpanId to)
    : message(std::move(text)), first(from), last(to) {}
Error::Error(const Error&) = default;
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

Error* new_error(Error&& error) { return new Error(std::move(error)); }
void delete_error(Error* error) noexcept { delete error; }
// Clones the whole error, so a copied Result owns its own pointer and both can be destroyed.
Error* copy_error(const Error& error) { return new Error(error); }

Error Error::at(SpanId span, std::string_view message) {
  return Error(std::string(message), span, span);
}

Error Error::at(SpanId span, std::initializer_list<std::string_view> pieces) {
  return Error(join_text(pieces), span, span);
}

Failure fail_at(SpanId span, std::string_view message) {
  return Failure{new_error(Error::at(span, message))};
}

std::string join_text(std::initializer_list<std::string_view> pieces) {
  return join_text(std::span<const std::string_view>(pieces.begin(), pieces.size()));
}

std::string join_text(std::span<const std::string_view> pieces) {
  // The lengths are summed first so that the appends need no reallocation; no pieces give an empty
  // string.
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace tfwrap
