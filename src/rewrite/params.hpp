// Reducing a function's parameters to plain names for the outer function.
#pragma once

#include <vector>

#include "syntax/arena.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// One parameter seen three ways.
struct ParamForms {
  /// Outer signature: the receiver as written, or `name: Type` with the
  /// pattern reduced to its identifier (a wildcard named `__arg_N__`).
  TokenStream outer;
  /// Inner signature: the parameter as written.
  TokenStream inner;
  /// The argument passed in the call: `self` or the parameter's name.
  Token call;
};

/// Walks the parameters in order. A receiver is accepted only when
/// `in_impl` is set; typed parameters must be identifier or `_` patterns
/// without attributes. The first violation is the error.
[[nodiscard]] Result<std::vector<ParamForms>> rewrite_params(Arena& arena,
                                                             const std::vector<FnParam>& params,
                                                             bool in_impl);

}  // namespace tfwrap
