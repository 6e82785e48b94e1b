// `Self` spelt out as the self type, where a local trait's declaration must
// say what the user's impl means by `Self`.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Appends a trait impl's tokens with every `Self` that names the type
/// itself replaced by `self_ty` (in parentheses when it is a trait object or
/// `impl Trait`, whose `+` would otherwise bind to what surrounds it), but
/// for a `Self` directly behind a reference or raw pointer, which stays.
/// `Self ::` stays too, reaching the trait's associated items through the
/// local trait's supertrait, except inside a constant (`[f32; Self::W]`):
/// there it becomes `< $self_ty > ::`, since a constant may not use the
/// local trait's `Self`, and the impl's trait, imported into the body,
/// resolves the constant whether it is the trait's or the type's own. Every
/// group is rebuilt with its spans, lazy ones fetched first.
void append_with_self_type(TokenBuilder& out, const TokenStream& tokens, const Type& self_ty);

}  // namespace tfwrap
