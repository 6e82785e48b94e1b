// Identifiers in macro output: `proc_macro::Ident::new` panics on text that
// is no identifier, so the core checks every identifier it hands back and
// turns a bad one into a compile error at its span.
#pragma once

#include <string_view>

#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

/// True when the compiler accepts `text` as an identifier: XID_Start or `_`,
/// then XID_Continue. With `raw`, `text` is the name after `r#`, and the names
/// that cannot be raw (`_`, `self`, `super`, `crate`, `Self`) are refused too.
[[nodiscard]] bool is_valid_identifier(std::string_view text, bool raw);

/// The first identifier of `stream` the compiler would refuse, as an error
/// at that identifier's span.
[[nodiscard]] Status check_identifiers(const TokenStream& stream);

}  // namespace tfwrap
