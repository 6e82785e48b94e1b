// Where a method's signature names `Self`, which decides the bounds the
// local trait of the method form needs.
#pragma once

#include "syntax/tree.hpp"

namespace tfwrap {

/// True when a parameter type (the receiver aside) or the return type names
/// the type `Self` itself (not `Self::X`) other than directly behind `&`,
/// `&mut`, `*const` or `*mut`: `-> Option<Self>`, `other: Self`. In a trait
/// `Self` may be unsized, so such a declaration needs `Self: Sized`.
[[nodiscard]] bool names_self_by_value(const Signature& sig);

/// True when the signature (generic parameters, parameter types, return type
/// or where clause) reaches through `Self` to an associated item: `Self ::`
/// or `< Self as`. In the local trait `Self` is only known to implement that
/// trait, so the impl's own trait must be a supertrait.
[[nodiscard]] bool names_self_projection(const Signature& sig);

}  // namespace tfwrap
