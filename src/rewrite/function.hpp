// Rewriting one function for one feature string: a safe `#[inline(always)]`
// outer function that calls an inner `#[target_feature]` function.
#pragma once

#include <optional>

#include "rewrite/context.hpp"
#include "rewrite/feature.hpp"
#include "rewrite/method.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// `#[target_feature(enable = $feature)]` and the function printed back.
[[nodiscard]] TokenStream mark_unsafe_function(ExpandContext& cx, const Feature& feature,
                                               const FnItem& fn);

/// The function rewritten for `feature`, or the compile-error form of the first
/// error. With an impl context the method form is used.
[[nodiscard]] TokenStream process_function(ExpandContext& cx, const Feature& feature, FnItem&& fn,
                                           std::optional<ImplContext> impl);

}  // namespace tfwrap
