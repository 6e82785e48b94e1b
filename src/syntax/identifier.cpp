#include "syntax/identifier.hpp"

#include <array>

#include "syntax/unicode_xid.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

namespace {

// What an ASCII byte may be in an identifier, as the Unicode tables say for
// ASCII: letters and `_` anywhere, digits after the first character.
constexpr unsigned char kStarts = 1;
constexpr unsigned char kContinues = 2;

constexpr std::array<unsigned char, 128> kAsciiRoles = [] {
  std::array<unsigned char, 128> roles{};
  for (int c = 0; c < 128; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    roles[c] = static_cast<unsigned char>((letter ? kStarts | kContinues : 0) |
                                          (digit ? kContinues : 0));
  }
  return roles;
}();

// From the first non-ASCII character on, with the Unicode tables.
bool valid_from(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
      if ((kAsciiRoles[b] & (i == 0 ? kStarts : kContinues)) == 0) return false;
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8(text, i);
    if (c.length == 0) return false;
    const bool ok = i == 0 ? is_ident_start(c.value) : is_ident_continue(c.value);
    if (!ok) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

bool is_valid_identifier(std::string_view text, IdentForm form) {
  if (text.empty()) return false;
  if (form == IdentForm::Raw && cannot_be_raw(text)) return false;
  // ASCII, nearly every identifier: one table look-up per byte, and the
  // Unicode tables only from the first byte that is not ASCII.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(0) >= 0x80) return valid_from(text, 0);
  if ((kAsciiRoles[byte(0)] & kStarts) == 0) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (byte(i) >= 0x80) return valid_from(text, i);
    if ((kAsciiRoles[byte(i)] & kContinues) == 0) return false;
  }
  return true;
}

}  // namespace tfwrap
