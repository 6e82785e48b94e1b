// Identifiers in macro output: `proc_macro::Ident::new` panics on text that
// is no identifier, so the core checks every identifier it hands back and
// turns a bad one into a compile error at its span.
#pragma once

#include <string_view>

#include "syntax/error.hpp"
#include "syntax/identifier.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

/// The first identifier of `stream` the compiler would refuse, as an error
/// at that identifier's span. An identifier with an origin is the
/// compiler's own, re-emitted as it came (`$crate`), and passes; the same
/// text without one, which the shim would have to make, does not.
[[nodiscard]] Status check_identifiers(const TokenStream& stream);

}  // namespace tfwrap
