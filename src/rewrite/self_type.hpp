// `Self` in the signature of a function rewritten without its `impl` block.
#pragma once

#include <optional>

#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The receiver message at the first `Self` of the signature, searched in
/// source order through the generics' bounds and defaults, the parameter
/// types, the return type and the where clause, inside groups too. The inner
/// function is an item of its own, where `Self` means nothing (rustc's E0401),
/// so such a method needs its `impl` to carry the attribute. The body is not
/// searched: it may hold `impl` blocks of its own.
[[nodiscard]] std::optional<Error> self_type_in_signature(const Signature& sig);

}  // namespace tfwrap
