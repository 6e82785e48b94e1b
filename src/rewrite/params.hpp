// Reducing a function's parameters to plain names for the outer function.
#pragma once

#include <vector>

#include "syntax/arena.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Whether a receiver (`self`, `&self`, ...) may appear: only in a method
/// rewritten together with its `impl` block.
enum class Receivers : unsigned char { Rejected, Accepted };

/// One parameter seen three ways.
struct ParamForms {
  /// Outer signature: the receiver as written (a by-value `mut self` without
  /// its `mut`), or `name: Type` with the pattern reduced to its identifier
  /// (a wildcard named `__arg_N__`).
  TokenStream outer;
  /// Inner signature: the parameter as written.
  TokenStream inner;
  /// The argument passed in the call: `self` or the parameter's name.
  Token call;
};

/// Walks the parameters in order. A receiver is accepted only where
/// `receivers` allows it; typed parameters must be identifier or `_`
/// patterns without attributes. The first violation is the error.
[[nodiscard]] Result<std::vector<ParamForms>> rewrite_params(Arena& arena,
                                                             const std::vector<FnParam>& params,
                                                             Receivers receivers);

}  // namespace tfwrap
