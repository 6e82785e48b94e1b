#include "syntax/identifier.hpp"

#include "syntax/unicode_xid.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

bool is_valid_identifier(std::string_view text, IdentForm form) {
  if (text.empty()) return false;
  if (form == IdentForm::Raw && cannot_be_raw(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    if (c.length == 0) return false;
    const bool ok = i == 0 ? is_ident_start(c.value) : is_ident_continue(c.value);
    if (!ok) return false;
    i += c.length;
  }
  return true;
}

}  // namespace tfwrap
