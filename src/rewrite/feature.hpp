// The feature string (`"avx2, fma"`): the literal as written, its value and
// the features it names, decoded once per expansion and once per specialised
// copy, so that every template reads the same pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.hpp"

namespace tfwrap {

/// The features of one specialised copy: an item marked
/// `#[for_target_feature("x")]` stays only when "x" is one of them.
using CopyFeatures = std::vector<std::string>;

/// True when `features` holds `name` exactly as written.
[[nodiscard]] bool has_feature(const CopyFeatures& features, std::string_view name);

class Feature {
 public:
  /// Decodes `literal`, a string literal token.
  [[nodiscard]] static Feature of(const Token& literal);

  /// The literal as written; its span is where generated feature tokens go.
  [[nodiscard]] const Token& literal() const { return literal_; }
  /// The value with escapes resolved; none when the literal is no valid string.
  [[nodiscard]] const std::optional<std::string>& value() const { return value_; }
  /// The features the value names for the compiler: split at every comma,
  /// each piece trimmed of the spaces at its ends (`"avx2 , fma"` gives
  /// `avx2` and `fma`, `"avx2 fma"` stays one piece). Empty pieces stay; a
  /// literal without a value has one empty piece.
  [[nodiscard]] const std::vector<std::string>& pieces() const { return pieces_; }
  /// More than one piece: the value holds a comma.
  [[nodiscard]] bool has_several() const { return pieces_.size() > 1; }
  /// The pieces joined by commas, the value rustc is given. Equal to the
  /// value when no piece had spaces to trim.
  [[nodiscard]] std::string enabled_value() const;
  /// The features of a copy: the pieces with every space removed, since a
  /// copy's name cannot hold one. Empty pieces stay.
  [[nodiscard]] CopyFeatures copy_features() const;

 private:
  Feature(const Token& literal, std::optional<std::string> value,
          std::vector<std::string> pieces)
      : literal_(literal), value_(std::move(value)), pieces_(std::move(pieces)) {}

  Token literal_;
  std::optional<std::string> value_;
  std::vector<std::string> pieces_;
};

}  // namespace tfwrap
