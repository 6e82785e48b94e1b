// `#[for_target_feature("x")]` markers: which attributes are markers, the
// literal a marker holds, and markers that no specialised copy can match.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rewrite/feature.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// An outer list-form attribute at the path `for_target_feature`.
[[nodiscard]] bool is_marker(const Attribute& attr);

/// A marker's one string literal and the feature it names: the literal's
/// value exactly as written, since markers name features as rustc does (none
/// when the literal is no valid string).
struct Marker {
  Token literal;
  std::optional<std::string> feature;
};

/// The marker `attr`, its literal parsed with the closing delimiter as its
/// end of input.
[[nodiscard]] Result<Marker> read_marker(const Attribute& attr);

/// True when the copy whose features are `filter` keeps an item with these
/// attributes: each marker among them holds one string naming a feature of
/// `filter` (a malformed marker keeps nothing; the copies report it).
[[nodiscard]] bool kept_by(const Attributes& attrs, const CopyFeatures& filter);

/// Every marker on an item directly inside `module` (items forwarded in an
/// invisible group included) whose value is none of `features`, in source
/// order, each as an error at its literal that lists `features`. Such an
/// item would be dropped from every copy. Malformed markers are left to the
/// copies, which report them.
[[nodiscard]] std::vector<Error> unmatched_markers(const ModItem& module,
                                                   const CopyFeatures& features);

}  // namespace tfwrap
