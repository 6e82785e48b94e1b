// A function's parameters as the rewrite sees them: each goes by one name in
// the outer signature and in the call, and is printed from the syntax tree.
#pragma once

#include <vector>

#include "syntax/arena.hpp"
#include "syntax/builder.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Whether a receiver (`self`, `&self`, ...) may appear: only in a method
/// rewritten together with its `impl` block.
enum class Receivers : unsigned char { Rejected, Accepted };

/// The name each parameter goes by, in order: `self` for a receiver, the
/// identifier of an identifier pattern, and `__arg_N__` (at the `_`) for a
/// wildcard at position N; names that start with `_` resolve at the call
/// site, since only the macro's outer signature and call use them. A receiver is accepted only where `receivers`
/// allows it; typed parameters must be identifier or `_` patterns without
/// attributes. The first violation is the error.
[[nodiscard]] Result<std::vector<Token>> param_names(Arena& arena,
                                                     const std::vector<FnParam>& params,
                                                     Receivers receivers);

/// The parameter in the outer signature: a receiver as written (a by-value
/// `mut self` without its `mut`, which only the body needs and which a
/// bodyless declaration refuses), or `name: Type` with the parameter's own
/// colon and type.
void print_outer_param(TokenBuilder& out, const FnParam& param, const Token& name);

}  // namespace tfwrap
