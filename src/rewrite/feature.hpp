// The feature string (`"avx2, fma"`): the literal as written, its value and
// the features it names, decoded once per expansion and once per specialised
// copy, so that every template reads the same pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.hpp"
#include "syntax/token.hpp"

namespace tfwrap {

/// The features of one specialised copy: an item marked
/// `#[for_target_feature("x")]` stays only when "x" is one of them. Views
/// into the expansion's arena.
using CopyFeatures = std::vector<std::string_view>;

/// True when `features` holds `name` exactly as written.
[[nodiscard]] bool has_feature(const CopyFeatures& features, std::string_view name);

class Feature {
 public:
  /// Decodes `literal`, a string literal token. The texts it makes (the
  /// value, a piece without its spaces) are kept in `arena`, which must
  /// outlive the feature and every view it hands out.
  [[nodiscard]] static Feature of(Arena& arena, const Token& literal);

  /// The literal as written; its span is where generated feature tokens go.
  [[nodiscard]] const Token& literal() const { return literal_; }
  /// The value with escapes resolved; none when the literal is no valid string.
  [[nodiscard]] const std::optional<std::string_view>& value() const { return value_; }
  /// The features the value names for the compiler: split at every comma,
  /// each piece trimmed of the spaces at its ends (`"avx2 , fma"` gives
  /// `avx2` and `fma`, `"avx2 fma"` stays one piece). Empty pieces stay; a
  /// literal without a value has one empty piece.
  [[nodiscard]] const std::vector<std::string_view>& pieces() const { return pieces_; }
  /// More than one piece: the value holds a comma.
  [[nodiscard]] bool has_several() const { return pieces_.size() > 1; }
  /// The pieces joined by commas, the value rustc is given. Equal to the
  /// value when no piece had spaces to trim.
  [[nodiscard]] std::string enabled_value() const;
  /// The features of a copy: the pieces with every space removed, since a
  /// copy's name cannot hold one. Empty pieces stay.
  [[nodiscard]] const CopyFeatures& copy_features() const { return copy_features_; }

 private:
  Feature() = default;

  Token literal_;
  std::optional<std::string_view> value_;
  std::vector<std::string_view> pieces_;
  CopyFeatures copy_features_;
};

}  // namespace tfwrap
