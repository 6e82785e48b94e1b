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
Error* copy_error(const Error& error) { return new Error(error); }

Error Error::at(SpanId span, std::string message) { return Error(std::move(message), span, span); }

}  // namespace tfwrap
