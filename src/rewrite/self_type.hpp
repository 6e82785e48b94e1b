// `Self` spelt out as the self type, where a local trait's declaration must
// say what the user's impl means by `Self`.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// What `Self ::` becomes where `Self` is spelt out.
enum class SelfPaths : unsigned char {
  /// It stays outside constants: in a trait impl, the shorthand reaches the
  /// trait's associated items through the local trait's supertrait. Inside
  /// a constant (`[f32; Self::W]`) it becomes `< $self_ty > ::`, as for
  /// `Qualified`, since a constant may not use the local trait's `Self`;
  /// the impl's trait is imported into the body, so the constant resolves
  /// whether it is the trait's or the type's own.
  Kept,
  /// `< $self_ty > ::`: an inherent impl's associated constants (`[u8;
  /// Self::N]`) belong to the self type, which no bound of the local trait
  /// provides.
  Qualified,
};

/// Appends `tokens` with every `Self` that names the type itself replaced by
/// `self_ty` (in parentheses when it is a trait object or `impl Trait`, whose
/// `+` would otherwise bind to what surrounds it), but for a `Self` directly
/// behind a reference or raw pointer, which stays; and `Self ::` as `paths`
/// says. Every group is rebuilt with its spans, lazy ones fetched first.
void append_with_self_type(TokenBuilder& out, const TokenStream& tokens, const Type& self_ty,
                           SelfPaths paths);

/// True when the type holds a lifetime it does not name: `&T`, `'_`. Such a
/// type means something else where it is spelt out again in a signature
/// (each elided lifetime there is a new one), so it cannot stand for `Self`.
[[nodiscard]] bool has_anonymous_lifetime(const Type& ty);

}  // namespace tfwrap
