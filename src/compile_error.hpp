// The compile-error form of an error: `::core::compile_error! { "message" }`.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/error.hpp"

namespace tfwrap {

/// Appends the compile-error form of `error`: tokens `::core::compile_error!`
/// at the start span (the leading `::` resolved at the call site), the brace
/// group and the message literal at the end span.
void print_compile_error(TokenBuilder& out, const Error& error);

}  // namespace tfwrap
