/*
 * Splits a feature value at commas in two ways that differ only in whether spaces inside a piece
 * survive.
 */
#include "rewrite/feature_string.hpp"

namespace tfwrap {

FeatureFilter feature_filter_of(std::string_view value) {
  // Starting with one piece keeps back() valid and makes an empty value yield one empty piece.
  FeatureFilter pieces(1);
  for (const char c : value) {
    if (c == ',') {
      pieces.emplace_back();
    } else if (c != ' ') {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::vector<std::string> enabled_features(std::string_view value) {
  std::vector<std::string> pieces;
  while (true) {
    const std::size_t comma = value.find(',');
    std::string_view piece = value.substr(0, comma);
    const std::size_t first = piece.find_first_not_of(' ');
    piece = first == std::string_view::npos
                ? std::string_view{}
                : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
    pieces.emplace_back(piece);
    if (comma == std::string_view::npos) return pieces;
    // After "avx2," this leaves an empty view, and the next pass adds the last, empty piece.
    value.remove_prefix(comma + 1);
  }
}

}  // namespace tfwrap
