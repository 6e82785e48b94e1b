// The rules on identifier names, shared by the lexer, the bridge's check of
// output identifiers and the names the macros build.
#pragma once

#include <string_view>

namespace tfwrap {

/// Whether an identifier is spelt raw (`r#try`) or plain (`try`).
enum class IdentForm : unsigned char { Plain, Raw };

/// Names that exist only as plain identifiers: `r#_`, `r#self`, `r#super`,
/// `r#crate` and `r#Self` are errors.
[[nodiscard]] inline bool cannot_be_raw(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

/// True when the compiler accepts `text` as an identifier: XID_Start or `_`,
/// then XID_Continue. Spelt raw, `text` is the name after `r#`, and the names
/// that cannot be raw (`_`, `self`, `super`, `crate`, `Self`) are refused too.
[[nodiscard]] bool is_valid_identifier(std::string_view text, IdentForm form);

}  // namespace tfwrap
