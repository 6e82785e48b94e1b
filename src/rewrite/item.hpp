// Deciding what happens to one item for one feature string.
#pragma once

#include "rewrite/context.hpp"
#include "rewrite/feature.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Whether items the rewriters do not handle are errors (the annotated item
/// itself) or passed through unchanged (items inside a rewritten module).
enum class Unsupported : unsigned char { Reject, PassThrough };

/// Sends a function to `process_function` (no impl context), an `impl` block
/// to `process_impl` and a module to `process_mod` (no filter). Every other
/// kind is rejected at the item's span or printed back unchanged.
[[nodiscard]] TokenStream process_item(ExpandContext& cx, const Feature& feature, Item&& item,
                                       Unsupported unsupported);

}  // namespace tfwrap
