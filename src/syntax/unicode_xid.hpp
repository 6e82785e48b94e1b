// Unicode identifier classes (UAX #31) used by Rust identifiers.
#pragma once

namespace tfwrap {

/// XID_Start: may begin an identifier (`_` is not included; Rust adds it).
[[nodiscard]] bool is_xid_start(char32_t c);
/// XID_Continue: may follow the first character of an identifier.
[[nodiscard]] bool is_xid_continue(char32_t c);

/// A character that may start a Rust identifier: XID_Start or `_`.
[[nodiscard]] inline bool is_ident_start(char32_t c) { return c == U'_' || is_xid_start(c); }
[[nodiscard]] inline bool is_ident_continue(char32_t c) { return is_xid_continue(c); }

}  // namespace tfwrap
