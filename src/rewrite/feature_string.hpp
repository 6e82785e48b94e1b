// How the value of a feature string (`"avx2, fma"`) is split: into the
// features `enable = ...` names, and into the features of a specialised copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tfwrap {

/// The features of one specialised copy: an item marked
/// `#[for_target_feature("x")]` stays only when "x" is one of them.
using FeatureFilter = std::vector<std::string>;

/// The features a feature string's value names for a copy: split at every
/// comma, with every space removed from each piece. Empty pieces stay.
[[nodiscard]] FeatureFilter feature_filter_of(std::string_view value);

/// The features a feature string's value names for the compiler: split at
/// every comma, each piece trimmed of the spaces at its ends (`"avx2 , fma"`
/// gives `avx2` and `fma`, `"avx2 fma"` stays one piece). Empty pieces stay.
[[nodiscard]] std::vector<std::string> enabled_features(std::string_view value);

}  // namespace tfwrap
