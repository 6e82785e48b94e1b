// Where a function's signature names `Self`: a function rewritten without
// its `impl` cannot use it at all, and in a method it decides the bounds the
// local trait needs.
#pragma once

#include <optional>

#include "syntax/error.hpp"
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
/// The same for a function body: `Self ::` or `< Self as` anywhere in it.
[[nodiscard]] bool names_self_projection(const Block& body);

/// The receiver message at the first `Self` of the signature, searched in
/// source order through the generics' bounds and defaults, the parameter
/// types, the return type and the where clause, inside groups too. The inner
/// function of the free-function form is an item of its own, where `Self`
/// means nothing (rustc's E0401), so such a method needs its `impl` to carry
/// the attribute. The body is not searched: it may hold `impl` blocks of its
/// own.
[[nodiscard]] std::optional<Error> self_type_in_signature(const Signature& sig);

}  // namespace tfwrap
