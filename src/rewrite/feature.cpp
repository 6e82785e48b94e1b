#include "rewrite/feature.hpp"


#include "syntax/literal.hpp"

namespace tfwrap {

namespace {

/// `value` split at every comma, each piece trimmed of spaces at its ends.
std::vector<std::string> trimmed_pieces(std::string_view value) {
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
    value.remove_prefix(comma + 1);
  }
}

}  // namespace

bool has_feature(const CopyFeatures& features, std::string_view name) {
  for (const std::string& feature : features) {
    if (feature == name) return true;
  }
  return false;
}

Feature Feature::of(const Token& literal) {
  std::optional<std::string> value = string_literal_value(literal.text);
  std::vector<std::string> pieces = trimmed_pieces(value.value_or(""));
  return Feature(literal, std::move(value), std::move(pieces));
}

std::string Feature::enabled_value() const {
  std::string joined = pieces_.front();
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    joined += ',';
    joined += pieces_[i];
  }
  return joined;
}

CopyFeatures Feature::copy_features() const {
  CopyFeatures features = pieces_;
  for (std::string& feature : features) std::erase(feature, ' ');
  return features;
}

}  // namespace tfwrap
