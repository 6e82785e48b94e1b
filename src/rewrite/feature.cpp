/*
 * Decodes a feature string into trimmed pieces and space-free copy names. Each step of Feature::of
 * builds on the one before: the pieces are views into the stored value, and the copy names come
 * from the pieces.
 */
#include "rewrite/feature.hpp"

#include "syntax/literal.hpp"
#include "syntax/name_list.hpp"

namespace tfwrap {

namespace {

/// `value` split at every comma, each piece trimmed of spaces at its ends.
std::vector<std::string_view> trimmed_pieces(std::string_view value) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t comma = value.find(',');
    std::string_view piece = value.substr(0, comma);
    const std::size_t first = piece.find_first_not_of(' ');
    // A piece that is empty or all spaces becomes an empty view. For ` fma`, first is 1 and last
    // is 3, so the length is 3.
    piece = first == std::string_view::npos
                ? std::string_view{}
                : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
    pieces.push_back(piece);
    // Tested after the push, so an empty value still gives one piece and `a,` gives two.
    if (comma == std::string_view::npos) return pieces;
    value.remove_prefix(comma + 1);
  }
}

/// `piece` without its spaces: itself when it holds none (nearly always),
/// else a copy in `arena`.
std::string_view without_spaces(Arena& arena, std::string_view piece) {
  if (piece.find(' ') == std::string_view::npos) return piece;
  std::string text;
  for (const char c : piece) {
    if (c != ' ') text += c;
  }
  return arena.store(std::move(text));
}

}  // namespace

bool has_feature(const CopyFeatures& features, std::string_view name) {
  return contains_name(features, name);
}

Feature Feature::of(Arena& arena, const Token& literal) {
  Feature feature;
  feature.literal_ = literal;
  if (std::optional<std::string> value = string_literal_value(literal.text)) {
    // Stored before the split, since views into the local string would dangle.
    feature.value_ = arena.store(std::move(*value));
  }
  feature.pieces_ = trimmed_pieces(feature.value_.value_or(""));
  feature.copy_features_.reserve(feature.pieces_.size());
  for (const std::string_view piece : feature.pieces_) {
    feature.copy_features_.push_back(without_spaces(arena, piece));
  }
  return feature;
}

std::string Feature::enabled_value() const {
  // front() is valid because trimmed_pieces returns at least one piece.
  std::string joined(pieces_.front());
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    joined += ',';
    joined += pieces_[i];
  }
  return joined;
}

}  // namespace tfwrap
