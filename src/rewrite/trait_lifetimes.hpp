// The lifetimes an impl's trait path leaves anonymous (`impl Add<&V> for V`,
// `impl Parse<'_> for S`), named, where the local trait of a method takes
// that path as its supertrait: a supertrait cannot elide a lifetime, so the
// local trait declares a lifetime parameter for them.
#pragma once

#include <span>
#include <string_view>

#include "syntax/builder.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The name (without its `'`) the local trait gives the anonymous lifetimes
/// of its supertrait: `__lt__`, or `__lt1__`, `__lt2__`, ... when the impl's
/// generics, the method's signature or the trait path already use it (a
/// lifetime's name has no hygiene, so a clash would be a second parameter
/// of that name, or a method lifetime shadowing the trait's). One name
/// serves them all: the user's impl holds for every choice of them, so it
/// holds where they are equal, and nothing in the impl can name them, so
/// nothing tells them apart; distinct names would also need the outlives
/// bounds that nested references imply (`&'a (&'b u8)`), which a supertrait
/// does not get. The text lives in `scratch`'s arena.
[[nodiscard]] std::string_view supertrait_lifetime_name(const TokenBuilder& scratch,
                                                        const Generics& impl_generics,
                                                        const Signature& sig, const Path& trait);

/// Appends `trait` with each of its anonymous lifetimes, `elided` as the
/// parser noted them (`ImplTraitPart::elided`: no elision inside `Fn(..)`
/// sugar, a `fn(..)` type or a constant, which is higher-ranked or no
/// lifetime at all), named `name`: `Add<&'__lt__ V>`, `Parse<'__lt__>`. The
/// name carries the call-site span, as its declaration in the local trait
/// does.
void append_with_named_lifetimes(TokenBuilder& out, const Path& trait,
                                 std::span<const Token* const> elided, std::string_view name);

}  // namespace tfwrap
