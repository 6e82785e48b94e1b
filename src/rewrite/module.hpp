// Rewriting a module's items for one feature string, optionally keeping only
// the items marked for the features of one specialised copy.
#pragma once

#include <optional>

#include "rewrite/context.hpp"
#include "rewrite/feature.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The module printed back around its items, each rewritten by
/// `process_item` with unsupported kinds passed through. With a filter, items
/// are first kept or dropped by their markers, and matched markers removed;
/// a malformed marker, or an item the tree holds only as raw tokens, makes
/// the whole result that error alone. A module without inline content comes
/// back unchanged.
[[nodiscard]] TokenStream process_mod(ExpandContext& cx, const Feature& feature, ModItem&& module,
                                      std::optional<CopyFeatures> filter);

}  // namespace tfwrap
