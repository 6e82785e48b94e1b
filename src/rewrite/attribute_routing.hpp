// Sorting a function's attributes between the outer and the inner function.
#pragma once

#include <vector>

#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Where a function's attributes go once it is split in two.
struct RoutedAttributes {
  /// Kept on the outer function, in source order.
  std::vector<Attribute> outer;
  /// `#[inline]` / `#[inline(always)]` seen: the inner function gets `#[inline]`.
  bool inner_inline = false;
  /// `#[test]` seen: the outer function is guarded by the target feature.
  bool test_guard = false;
};

/// `#[cfg(...)]`, `#[allow(...)]` or `#[deny(...)]`: the kept attributes
/// that govern the body too, wherever it goes.
[[nodiscard]] bool is_cfg_or_lint_level(const Attribute& attr);

/// Routes every attribute by its form and path:
///   path form   `inline` → inner `#[inline]`; `test` → kept + guard;
///               `rustfmt::skip` → kept
///   list form   `inline(always)` → inner `#[inline]`; `cfg`, `allow`,
///               `deny` → kept
///   name-value  `doc` → kept
/// Anything else fails with the unsupported message at its `#`.
[[nodiscard]] Result<RoutedAttributes> route_attributes(Attributes attrs);

}  // namespace tfwrap
