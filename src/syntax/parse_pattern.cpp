// Parameter patterns. Identifier patterns (`ref mut x @ sub`) and `_` are
// modelled; every other pattern is delimited and kept whole.
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace {

// Keywords that are paths or literals in a pattern, never a binding.
bool names_no_binding(const Token& t) {
  return t.is_keyword("true") || t.is_keyword("false") || t.is_keyword("self") ||
         t.is_keyword("Self") || t.is_keyword("crate") || t.is_keyword("super");
}

// Fills the modelled parts of an identifier pattern, or leaves `Other`.
void classify(Pattern& pat, SpanId scope) {
  ParseInput p(pat.tokens, scope);
  const Token* first = p.peek();
  if (is_underscore(first) && p.peek(1) == nullptr) {
    pat.kind = Pattern::Kind::Wild;
    pat.ident = *first;
    return;
  }
  std::optional<Token> ref_kw;
  std::optional<Token> mut_kw;
  if (const Token* t = p.eat_keyword("ref")) ref_kw = *t;
  if (const Token* t = p.eat_keyword("mut")) mut_kw = *t;
  const Token* name = p.peek();
  if (!name || !name->is_ident() || is_underscore(name) || names_no_binding(*name)) return;
  if (name->is_keyword("ref") || name->is_keyword("mut") || name->is_keyword("box")) return;
  p.bump();
  const std::uint32_t sub_start = p.position();
  if (p.at_punct('@') && p.peek(1) != nullptr) {
    p.take_rest();
  } else if (!p.at_end()) {
    return;
  }
  pat.kind = Pattern::Kind::Ident;
  pat.ref_kw = ref_kw;
  pat.mut_kw = mut_kw;
  pat.ident = *name;
  pat.subpattern = p.since(sub_start);
}

}  // namespace

namespace parse_detail {

Result<Pattern> parse_param_pattern(ParseInput& in) {
  const std::uint32_t start = in.position();
  // A pattern holds no top-level `:` or `,` (`::` in paths excepted).
  while (!in.at_end() && !at_single_colon(in) && !in.at_punct(',')) {
    if (in.at_puncts("::")) in.bump();
    in.bump();
  }
  Pattern pat;
  pat.tokens = in.since(start);
  if (pat.tokens.empty()) return in.error_expected("pattern");
  classify(pat, in.scope());
  return pat;
}

}  // namespace parse_detail

}  // namespace tfwrap
