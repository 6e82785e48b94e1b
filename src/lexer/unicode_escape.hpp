// Which characters Rust's `char::escape_debug` writes as an escape rather
// than as themselves: control and other unprintable characters, and
// combining (Grapheme_Extend) marks.
#pragma once

namespace tfwrap {

/// True when `escape_debug` would not print `c` as itself. The quote, the
/// backslash and `\t \r \n \0` have short escapes and are handled by callers;
/// this answers for every other character.
[[nodiscard]] bool is_debug_escaped(char32_t c);

}  // namespace tfwrap
