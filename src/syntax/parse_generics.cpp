// Generic parameters and where clauses:
//   generics = `<` (param (`,` param)* `,`?)? `>`
//   param    = attrs (lifetime (`:` lifetimes)? | ident (`:` bounds)? (`=` type)?
//                     | `const` ident `:` type (`=` const)?)
//   where    = `where` (predicate `,`)* predicate?
//   predicate = lifetime `:` lifetimes | for<>? type `:` bounds
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace {

// The caller has seen at_lifetime() hold, which proves both the joint `'` and the identifier after
// it, so the two bumps are unchecked. On any other input they could run past the end.
Result<LifetimeParam> parse_lifetime_param(ParseInput& in, Attributes attrs) {
  LifetimeParam p;
  p.attrs = std::move(attrs);
  p.apostrophe = *in.bump();
  p.name = *in.bump();
  // Taken before the colon, so the bounds slice includes it: `'a: 'b` stores `: 'b`, and a bare
  // `'a` stores an empty slice.
  const std::uint32_t start = in.position();
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_lifetime_bounds(in));
  }
  p.bounds = in.since(start);
  return p;
}

// Expects `const` as the next token. Unlike the bounds of a type parameter, the colon and type are
// mandatory.
Result<ConstParam> parse_const_param(ParseInput& in, int depth, Attributes attrs) {
  ConstParam p;
  p.attrs = std::move(attrs);
  p.const_kw = *in.bump();
  TFW_TRY(name, in.expect_ident());
  p.name = *name;
  TFW_TRY(colon, in.expect_punct(':'));
  p.colon = *colon;
  TFW_TRY(ty, parse_type_with(in, depth + 1, AllowPlus::Yes));
  p.ty = std::move(ty);
  const std::uint32_t start = in.position();
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_const_arg(in, depth + 1));
  }
  p.default_value = in.since(start);
  return p;
}

Result<TypeParam> parse_type_param(ParseInput& in, int depth, Attributes attrs) {
  TypeParam p;
  p.attrs = std::move(attrs);
  TFW_TRY(name, in.expect_ident());
  p.name = *name;
  // Bounds and default are cut as adjacent slices, each with its leading punctuation. `T: Clone =
  // u8` gives `: Clone` and `= u8`; `T:` gives bounds holding just the colon, which keeps it
  // distinct from `T`.
  const std::uint32_t bounds_start = in.position();
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, depth + 1, AllowPlus::Yes));
  }
  p.bounds = in.since(bounds_start);
  const std::uint32_t default_start = in.position();
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
  }
  p.default_value = in.since(default_start);
  return p;
}

Result<GenericParam> parse_generic_param(ParseInput& in, int depth) {
  TFW_TRY(attrs, parse_outer_attributes(in));
  GenericParam param;
  if (in.at_lifetime()) {
    TFW_TRY(p, parse_lifetime_param(in, std::move(attrs)));
    param.param = std::move(p);
  } else if (in.at_keyword("const")) {
    // Must be tried before the identifier branch: at_ident() accepts keywords too, so `const N:
    // usize` would otherwise be read as a type parameter named `const`.
    TFW_TRY(p, parse_const_param(in, depth, std::move(attrs)));
    param.param = std::move(p);
  } else if (in.at_ident()) {
    TFW_TRY(p, parse_type_param(in, depth, std::move(attrs)));
    param.param = std::move(p);
  } else {
    return in.error_expected_one_of({"lifetime", "identifier", "`const`"});
  }
  return param;
}

Status parse_where_predicate(ParseInput& in, int depth) {
  if (in.at_lifetime()) {
    TFW_CHECK(parse_lifetime(in));
    TFW_CHECK(in.expect_punct(':'));
    return parse_lifetime_bounds(in);
  }
  // The `<` is checked as well, so a binder is parsed only for `for<`; any other `for` is left to
  // the type parser.
  if (in.at_keyword("for") && in.at_punct('<', 1)) TFW_CHECK(parse_binder(in, depth));
  TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
  if (!at_single_colon(in)) return in.error_expected("`:`");
  in.bump();
  return parse_bounds(in, depth + 1, AllowPlus::Yes);
}

bool at_where_end(const ParseInput& in) {
  // `=` ends the clause because a type alias may carry one before its value, as in `type A<T>
  // where T: B = C;`.
  return in.at_end() || in.at_group(Delimiter::Brace) || in.at_punct(';') || at_single_eq(in);
}

}  // namespace

Result<Generics> parse_generics(ParseInput& in, int depth) {
  TFW_CHECK(check_depth(in, depth));
  Generics g;
  // Without a `<` nothing is consumed and default Generics are returned, so callers may call this
  // unconditionally.
  if (!in.at_punct('<')) return g;
  g.lt = *in.bump();
  // Testing for `>` before each parameter admits both `<>` and a trailing comma as in `<T,>`. A
  // lone comma, `<,>`, fails in parse_generic_param.
  while (!in.at_punct('>')) {
    TFW_TRY(param, parse_generic_param(in, depth));
    if (const Token* comma = in.eat_punct(',')) {
      param.comma = *comma;
      g.params.push_back(std::move(param));
      continue;
    }
    g.params.push_back(std::move(param));
    break;
  }
  if (!in.at_punct('>')) return in.error_expected_one_of({"`,`", "`>`"});
  g.gt = *in.bump();
  return g;
}

Result<std::optional<WhereClause>> parse_where_clause(ParseInput& in, int depth) {
  TFW_CHECK(check_depth(in, depth));
  // Nullopt means there is no `where` at all; a bare `where` before `{` still yields a clause
  // holding that one keyword.
  if (!in.at_keyword("where")) return std::optional<WhereClause>{};
  const std::uint32_t start = in.position();
  in.bump();
  while (!at_where_end(in)) {
    TFW_CHECK(parse_where_predicate(in, depth));
    // Without a comma the clause is over, and whatever follows is left for the caller to accept or
    // refuse.
    if (!in.eat_punct(',')) break;
  }
  return std::optional<WhereClause>{WhereClause{.tokens = in.since(start)}};
}

}  // namespace tfwrap
