// Rewriting every method of an `impl` block for one feature string.
#pragma once

#include "rewrite/context.hpp"
#include "rewrite/feature.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The block printed back with each method replaced by its method form (or
/// by the compile-error form of that method's own error). A `default` or
/// `unsafe` block, or a `default fn` method, makes the whole result that
/// error alone. Constants, types, macro invocations and raw-token members
/// are kept as written.
[[nodiscard]] TokenStream process_impl(ExpandContext& cx, const Feature& feature, ImplItem&& impl);

}  // namespace tfwrap
