/*
 * Decides whether a module copy keeps an item, and reports markers that match none of the copies'
 * features. Both paths call is_marker before read_marker, which relies on the list form checked
 * there. They treat an unreadable marker in opposite ways: kept_by drops the item, while the
 * search for unmatched markers skips it silently.
 */
#include "rewrite/markers.hpp"

#include <span>
#include <string>
#include <vector>

#include "rewrite/path_eq.hpp"
#include "syntax/literal.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {

namespace {

std::string list_of(const CopyFeatures& features) {
  std::string list;
  for (const std::string_view feature : features) {
    // `avx` and `sse2` give `avx, sse2`; no features give an empty string.
    if (!list.empty()) list += ", ";
    list += feature;
  }
  return list;
}

/// "no copy has the feature ..." at the marker, added to `errors` (cold: a
/// module with such a marker is an error).
[[gnu::cold, gnu::noinline]] void add_unmatched(const Marker& marker,
                                                const CopyFeatures& features,
                                                std::vector<Error>& errors) {
  // The feature can be dereferenced because unmatched_in has already skipped markers without one.
  errors.push_back(Error::at(marker.literal.span,
                             {"no copy has the feature `", *marker.feature,
                              "` (the copies' features: ", list_of(features), ")"}));
}

void unmatched_in(std::span<const Item> items, const CopyFeatures& features,
                  std::vector<Error>& errors) {
  for (const Item& item : items) {
    // A raw item with an empty fragment adds no errors: its tokens are not searched.
    if (const RawItem* raw = item.as_raw()) {
      // The parser bounds how deeply forwarded groups nest.
      unmatched_in(raw->fragment, features, errors);
      continue;
    }
    for (const Attribute& attr : *item_attrs(item)) {
      if (!is_marker(attr)) continue;
      auto marker = read_marker(attr);
      if (!marker || !marker->feature || has_feature(features, *marker->feature)) continue;
      add_unmatched(*marker, features, errors);
    }
  }
}

}  // namespace

bool is_marker(const Attribute& attr) {
  return attr.style == AttrStyle::Outer && attr.form == AttrForm::List &&
         is_path_eq(attr.path, "for_target_feature");
}

Result<Marker> read_marker(const Attribute& attr) {
  const Token& group = attr.list.flat().front();
  TFW_TRY(literal, parse_string_literal_only(attr.list_content(), group.close_span));
  // An invalid string still gives a successful result, with no feature, so callers test both.
  return Marker{.literal = literal, .feature = string_literal_value(literal.text)};
}

bool kept_by(const Attributes& attrs, const CopyFeatures& filter) {
  for (const Attribute& attr : attrs) {
    if (!is_marker(attr)) continue;
    auto marker = read_marker(attr);
    // Every marker must match: with `avx` and `sse2` on one item, a filter of only `avx` fails at
    // the second.
    if (!marker || !marker->feature || !has_feature(filter, *marker->feature)) return false;
  }
  return true;
}

std::vector<Error> unmatched_markers(const ModItem& module, const CopyFeatures& features) {
  std::vector<Error> errors;
  unmatched_in(module.items, features, errors);
  return errors;
}

}  // namespace tfwrap
