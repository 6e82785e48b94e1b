// Function signatures, parameters and bodies:
//   signature = `const`? `async`? `unsafe`? (`extern` abi?)? `fn` ident generics
//               `(` params `)` (`->` type)? where?
//   param     = attrs (receiver | pattern `:` type | (pattern `:`)? `...`)
//   receiver  = (`&` lifetime? `mut`? | `mut`?) `self` (`:` type)?
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace {

// Looks ahead without consuming. For `&'a mut self`, `n` goes 1, 3, 4 and `self` is found at 4. A
// following `::` makes it a path such as `self::Point`, which is a pattern and no receiver.
bool at_receiver(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_punct('&', n)) {
    ++n;
    if (in.at_lifetime(n)) n += 2;
  }
  if (in.at_keyword("mut", n)) ++n;
  return in.at_keyword("self", n) && !in.at_puncts("::", n + 1);
}

// `start` lies before the attributes, which the caller has already parsed, so `tokens` covers them
// too.
Result<Receiver> parse_receiver(ParseInput& in, int depth, Attributes attrs, std::uint32_t start) {
  Receiver r;
  r.attrs = std::move(attrs);
  if (const Token* amp = in.eat_punct('&')) {
    r.ampersand = *amp;
    const std::uint32_t lifetime_start = in.position();
    if (in.at_lifetime()) TFW_CHECK(parse_lifetime(in));
    // Empty when `&` has no lifetime after it.
    r.lifetime = in.since(lifetime_start);
  }
  if (const Token* m = in.eat_keyword("mut")) r.mut_kw = *m;
  TFW_TRY(self_kw, in.expect_keyword("self"));
  r.self_kw = *self_kw;
  if (at_single_colon(in)) {
    r.colon = *in.bump();
    TFW_TRY(ty, parse_type_with(in, depth + 1, AllowPlus::Yes));
    r.ty = std::move(ty);
  }
  r.tokens = in.since(start);
  return r;
}

// `...` with its attributes and optional `name:` (already consumed from
// `start`), which must close the list.
Result<Variadic> parse_variadic(ParseInput& in, Attributes attrs, std::uint32_t start,
                                std::uint32_t pattern_start) {
  Variadic v;
  v.attrs = std::move(attrs);
  // Taken before the dots are consumed: it holds `name:` with its colon for `name: ...`, and is
  // empty for a bare `...`.
  v.pattern = in.since(pattern_start);
  // The dots are three separate tokens; the first one stands for them all.
  v.dots = *in.bump();
  in.bump();
  in.bump();
  // Cut before the comma, which is kept in its own field.
  v.tokens = in.since(start);
  if (const Token* comma = in.eat_punct(',')) v.comma = *comma;
  if (!in.at_end()) return in.error_unexpected();
  return v;
}

// One parameter, or the variadic tail; returns false when it was the tail.
Result<bool> parse_param(ParseInput& in, int depth, Signature& sig) {
  const std::uint32_t start = in.position();
  TFW_TRY(attrs, parse_outer_attributes(in));
  // Two marks are needed: `start` includes the attributes, `pattern_start` leaves them out so that
  // a variadic's pattern holds only its name and colon.
  const std::uint32_t pattern_start = in.position();
  if (in.at_puncts("...")) {
    TFW_TRY(v, parse_variadic(in, std::move(attrs), start, pattern_start));
    sig.variadic = std::move(v);
    return false;
  }
  FnParam param;
  if (at_receiver(in)) {
    TFW_TRY(r, parse_receiver(in, depth, std::move(attrs), start));
    param.param = std::move(r);
  } else {
    TypedParam p;
    p.attrs = std::move(attrs);
    TFW_TRY(pat, parse_param_pattern(in));
    p.pat = std::move(pat);
    TFW_TRY(colon, in.expect_punct(':'));
    p.colon = *colon;
    // Only after the colon can `args: ...` be told from a typed parameter. `p` is then dropped,
    // and its attributes move on to the variadic.
    if (in.at_puncts("...")) {
      TFW_TRY(v, parse_variadic(in, std::move(p.attrs), start, pattern_start));
      sig.variadic = std::move(v);
      return false;
    }
    TFW_TRY(ty, parse_type_with(in, depth + 1, AllowPlus::Yes));
    p.ty = std::move(ty);
    p.tokens = in.since(start);
    param.param = std::move(p);
  }
  if (const Token* comma = in.eat_punct(',')) param.comma = *comma;
  // Read before `param` is moved into the list.
  const bool more = param.comma.has_value();
  sig.params.push_back(std::move(param));
  // Without a comma the list must be over, so `a: T b: U` fails at `b`. After a trailing comma
  // this returns true, and the caller's loop stops at the end of the parentheses.
  if (!more && !in.at_end()) return in.error_expected("`,`");
  return more;
}

}  // namespace

namespace parse_detail {

// Skips the optional qualifiers in the one order `parse_signature` accepts: in `const unsafe
// extern "C" fn` the `fn` is found at 4. Nothing is consumed, and `const X` or an `extern "C"`
// block gives false because no `fn` follows.
bool at_fn_start(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_keyword("const", n)) ++n;
  if (in.at_keyword("async", n)) ++n;
  if (in.at_keyword("unsafe", n)) ++n;
  if (in.at_keyword("extern", n)) {
    ++n;
    // Any literal passes here; `parse_signature` is what insists on a string, so a wrong one is
    // reported there as a bad ABI name.
    if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  }
  return in.at_keyword("fn", n);
}

Result<Signature> parse_signature(ParseInput& in, int depth) {
  Signature sig;
  if (const Token* t = in.eat_keyword("const")) sig.const_kw = *t;
  if (const Token* t = in.eat_keyword("async")) sig.async_kw = *t;
  if (const Token* t = in.eat_keyword("unsafe")) sig.unsafe_kw = *t;
  if (const Token* t = in.eat_keyword("extern")) {
    Abi abi{.extern_kw = *t, .name = std::nullopt};
    if (const Token* lit = in.peek(); lit && lit->is_literal()) {
      TFW_TRY(name, in.expect_string_literal());
      abi.name = *name;
    }
    sig.abi = abi;
  }
  TFW_TRY(fn_kw, in.expect_keyword("fn"));
  sig.fn_kw = *fn_kw;
  TFW_TRY(name, in.expect_ident());
  sig.name = *name;
  TFW_TRY(generics, parse_generics(in, depth + 1));
  sig.generics = std::move(generics);
  TFW_TRY(parens, in.expect_group(Delimiter::Parenthesis));
  sig.parens = *parens;
  // From here `in` stands after the parentheses, where the return type follows, while `params`
  // walks their content.
  ParseInput params = in.nested(parens);
  while (!params.at_end()) {
    TFW_TRY(more, parse_param(params, depth, sig));
    // Nothing is left unread: `parse_param` returns false only once it has checked that the list
    // is at its end.
    if (!more) break;
  }
  if (in.at_puncts("->")) {
    const std::uint32_t start = in.position();
    // `->` is two tokens; the first is kept as the arrow and the second only skipped, though
    // `tokens` covers both.
    const Token* arrow = in.bump();
    in.bump();
    TFW_TRY(ty, parse_type_with(in, depth + 1, AllowPlus::Yes));
    sig.output = ReturnType{.arrow = *arrow, .ty = std::move(ty), .tokens = in.since(start)};
  }
  TFW_TRY(where, parse_where_clause(in, depth + 1));
  // Has to follow the assignment of `sig.generics` above, which would otherwise overwrite the
  // clause.
  sig.generics.where_clause = std::move(where);
  return sig;
}

Result<Block> parse_block(ParseInput& in, Attributes& attrs) {
  TFW_TRY(brace, in.expect_group(Delimiter::Brace));
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  // Inner attributes join the function's own list after the outer ones, and `stmts` starts behind
  // them, so each is held in one place only.
  for (Attribute& a : inner) attrs.push_back(std::move(a));
  return Block{.brace = *brace, .stmts = body.take_rest()};
}

}  // namespace parse_detail

}  // namespace tfwrap
