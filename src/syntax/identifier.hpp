// Rules on identifier names shared by the lexer and the bridge's check.
#pragma once

#include <string_view>

namespace tfwrap {

/// Names that exist only as plain identifiers: `r#_`, `r#self`, `r#super`,
/// `r#crate` and `r#Self` are errors.
[[nodiscard]] inline bool cannot_be_raw(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

}  // namespace tfwrap
