/*
 * Defines the out-of-line members of an error value that owns its message text.
 */
#include "syntax/error.hpp"

namespace tfwrap {

Error::Error(std::string text, SpanId from, SpanId to)
    : message(std::move(text)), first(from), last(to) {}
Error::Error(const Error&) = default;
// `Result` decides whether its own move is noexcept from `T` alone, so this move must not throw.
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

Error Error::at(SpanId span, std::string message) { return Error(std::move(message), span, span); }

}  // namespace tfwrap
