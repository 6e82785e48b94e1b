/*
 * Classifies each attribute by its form first and its path second, then acts on the route: moves
 * it to the outer list, sets a flag, or does both. The first attribute with no route ends the pass
 * with an error, so a caller gets either a complete result or none of it.
 */
#include "rewrite/attribute_routing.hpp"

#include "rewrite/messages.hpp"
#include "rewrite/path_eq.hpp"

namespace tfwrap {

namespace {

enum class Route { KeepOuter, KeepOuterWithTestGuard, InnerInline, Reject };

/// The group content of `#[inline(always)]` prints exactly as `always`.
bool list_is_always(const Attribute& attr) {
  const TokenStream content = attr.list_content();
  // The size test has to come first, as the empty list of `inline()` has no token 0 to read.
  return content.flat_size() == 1 && ident_prints_as(content.flat()[0], "always");
}

Route route_of(const Attribute& attr) {
  const Path& path = attr.path;
  switch (attr.form) {
    case AttrForm::Path:
      if (is_path_eq(path, "inline")) return Route::InnerInline;
      if (is_path_eq(path, "test")) return Route::KeepOuterWithTestGuard;
      if (is_path_eq(path, "rustfmt::skip")) return Route::KeepOuter;
      return Route::Reject;
    case AttrForm::List:
      if (is_path_eq(path, "inline") && list_is_always(attr)) return Route::InnerInline;
      // `inline(never)` also lands here and is rejected, since `inline` is not among the list
      // paths accepted below.
      return is_cfg_or_lint_level(attr) ? Route::KeepOuter : Route::Reject;
    case AttrForm::NameValue:
      if (is_path_eq(path, "doc")) return Route::KeepOuter;
      return Route::Reject;
  }
  return Route::Reject;
}

}  // namespace

bool is_cfg_or_lint_level(const Attribute& attr) {
  return attr.form == AttrForm::List &&
         (is_path_eq(attr.path, "cfg") || is_path_eq(attr.path, "allow") ||
          is_path_eq(attr.path, "deny"));
}

Result<RoutedAttributes> route_attributes(Attributes attrs) {
  RoutedAttributes routed;
  for (Attribute& attr : attrs) {
    switch (route_of(attr)) {
      case Route::InnerInline:
        // The attribute itself is not kept, so `#[inline]` followed by `#[inline(always)]` leaves
        // just this one flag set.
        routed.inner_inline = true;
        break;
      case Route::KeepOuterWithTestGuard:
        routed.test_guard = true;
        routed.outer.push_back(std::move(attr));
        break;
      case Route::KeepOuter:
        routed.outer.push_back(std::move(attr));
        break;
      case Route::Reject:
        return unsupported_at(attr.span());
    }
  }
  return routed;
}

}  // namespace tfwrap
