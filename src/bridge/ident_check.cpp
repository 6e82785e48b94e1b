#include "bridge/ident_check.hpp"

#include <string>

#include "syntax/identifier.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

Status check_identifiers(const TokenStream& stream) {
  for (const Token& tok : stream.flat()) {
    // An identifier with an origin goes back as the compiler's own (`$crate`,
    // which no proc macro can make): the compiler made it, so it is valid.
    if (!tok.is_ident() || tok.origin != kNoOrigin) continue;
    if (is_valid_identifier(tok.text, tok.raw ? IdentForm::Raw : IdentForm::Plain)) continue;
    if (!is_utf8(tok.text)) return Error::at(tok.span, "an identifier is not UTF-8");
    const std::string_view raw = tok.raw ? "r#" : "";
    if (tok.raw && cannot_be_raw(tok.text)) {
      return Error::at(tok.span, {"`", raw, tok.text, "` cannot be a raw identifier"});
    }
    return Error::at(tok.span, {"`", raw, tok.text, "` is not a valid identifier"});
  }
  return ok_status();
}

}  // namespace tfwrap
