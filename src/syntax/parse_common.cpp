// Small token-level pieces every grammar area uses.
#include "syntax/parse_internal.hpp"

namespace tfwrap::parse_detail {

Status check_depth(const ParseInput& in, int depth) {
  // The limit itself is still allowed; the first depth to fail is `kMaxNestingDepth + 1`.
  if (depth <= kMaxNestingDepth) return ok_status();
  const Token* at = in.peek();
  return Error::at(at ? at->error_span() : in.scope(), "nesting too deep");
}

bool is_underscore(const Token* tok) {
  // The underscore is accepted as an identifier token or as punctuation; a raw identifier does not
  // count.
  return tok && ((tok->is_ident() && !tok->raw && tok->text == "_") || tok->is_punct('_'));
}

bool at_single_colon(const ParseInput& in, std::size_t n) {
  return in.at_punct(':', n) && !in.at_puncts("::", n);
}

bool at_single_eq(const ParseInput& in, std::size_t n) {
  return in.at_punct('=', n) && !in.at_puncts("==", n) && !in.at_puncts("=>", n);
}

Status parse_lifetime(ParseInput& in) {
  if (!in.at_lifetime()) return in.error_expected("lifetime");
  // A lifetime is two tokens, the quote and the name, hence two bumps here and `n += 2` in
  // lookaheads.
  in.bump();
  in.bump();
  return ok_status();
}

Status skip_expression(ParseInput& in) {
  const std::uint32_t start = in.position();
  while (!in.at_end() && !in.at_punct(';')) in.bump();
  // The `;` is left for the caller; having nothing before it is an error.
  if (in.position() == start) return in.error_expected("expression");
  return ok_status();
}

}  // namespace tfwrap::parse_detail
