// `Self` spelt out as the self type, where a local trait's declaration must
// say what the user's impl means by `Self`.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Appends `tokens` with every `Self` that names the type itself replaced by
/// `self_ty` (in parentheses when it is a trait object or `impl Trait`, whose
/// `+` would otherwise bind to what surrounds it). `Self ::` stays: the
/// shorthand reaches associated items through the declaring trait's bounds.
/// Every group is rebuilt with its spans, lazy ones fetched first.
void append_with_self_type(TokenBuilder& out, const TokenStream& tokens, const Type& self_ty);

/// True when the type holds a lifetime it does not name: `&T`, `'_`. Such a
/// type means something else where it is spelt out again in a signature
/// (each elided lifetime there is a new one), so it cannot stand for `Self`.
[[nodiscard]] bool has_anonymous_lifetime(const Type& ty);

}  // namespace tfwrap
