#include "syntax/identifier.hpp"

#include "syntax/unicode_xid.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

bool is_valid_identifier(std::string_view text, IdentForm form) {
  if (text.empty()) return false;
  if (form == IdentForm::Raw && cannot_be_raw(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, nearly every identifier: letters and `_` anywhere, digits
    // after the first character, as the Unicode tables say for them.
    if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
      const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
      if (!letter && !(i > 0 && b >= '0' && b <= '9')) return false;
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

}  // namespace tfwrap
