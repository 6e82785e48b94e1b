// Literal tokens: what kind a literal's source text is, its suffix, and the
// value of string literals with escapes resolved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tfwrap {

enum class LiteralKind : unsigned char {
  Str,         // "a"
  RawStr,      // r#"a"#
  ByteStr,     // b"a"
  RawByteStr,  // br"a"
  CStr,        // c"a"
  RawCStr,     // cr"a"
  Char,        // 'a'
  Byte,        // b'a'
  Integer,     // 1, 0x1f_u8
  Float,       // 1.0, 1e3, 2f32
  Invalid,     // text that is none of the above
};

struct LiteralInfo {
  LiteralKind kind = LiteralKind::Invalid;
  /// The suffix (`u8`, `f32`, a custom suffix after a string), or empty.
  std::string_view suffix;
};

/// Classifies a literal's source text as the compiler prints it.
[[nodiscard]] LiteralInfo classify_literal(std::string_view text);

/// The value of a string literal (plain or raw, any suffix ignored) with
/// escapes resolved as the Rust Reference defines them: `\n \r \t \\ \0 \' \"`,
/// `\x00`-`\x7F`, `\u{...}` and line continuations (a backslash before a line
/// break skips the break and following whitespace). Returns nullopt for text
/// that is no valid string literal.
[[nodiscard]] std::optional<std::string> string_literal_value(std::string_view text);

}  // namespace tfwrap
