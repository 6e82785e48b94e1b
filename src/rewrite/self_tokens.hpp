// What a `Self` token stands for, read from the trees around it: the one
// home of the predicates the `Self` searches and the `Self` replacement share.
#pragma once

#include <cstddef>
#include <span>

#include "syntax/token.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// `level[i]` is `Self` followed by `::`: a path through the type to one of
/// its associated items (`Self::Output`, `Self::N`).
[[nodiscard]] bool starts_self_path(std::span<const Token> level, std::size_t i);

/// `level[i]` stands directly behind `&`, `&'a`, `&mut`, `&'a mut`, `*const`
/// or `*mut`, where the type it names never needs to be sized.
[[nodiscard]] bool behind_reference(std::span<const Token> level, std::size_t i);

/// The type is `Self` alone.
[[nodiscard]] bool is_plain_self(const Type& ty);

}  // namespace tfwrap
