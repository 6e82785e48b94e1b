// The type-level grammar: token helpers, paths and generic arguments, types
// and bounds, generic parameters and where clauses. Functions, impl blocks
// (parse_fn_impl.cpp) and the other items (parse_item.cpp) build on these
// pieces. Each grammar area is a section below.
#include "syntax/parse_internal.hpp"

// ==========================================================================
// Small token-level pieces every grammar area uses.

namespace tfwrap::parse_detail {

std::size_t after_qualifiers(const ParseInput& in, std::span<const std::string_view> qualifiers,
                             std::size_t n) {
  for (std::string_view word : qualifiers) {
    if (in.at_keyword(word, n)) ++n;
  }
  return n;
}

void keep(std::optional<Token>& slot, const Token* tok) {
  if (tok) slot.emplace(*tok);
}

bool is_keyword_in(const Token* tok, std::span<const std::string_view> words) {
  if (!tok) return false;
  for (std::string_view word : words) {
    if (tok->is_keyword(word)) return true;
  }
  return false;
}

bool is_underscore(const Token* tok) {
  return tok && ((tok->is_ident() && !tok->raw && tok->text.size() == 1 && tok->text[0] == '_') ||
                 tok->is_punct('_'));
}

bool at_single_colon(const ParseInput& in, std::size_t n) {
  return in.at_punct(':', n) && !in.at_puncts("::", n);
}

bool at_single_eq(const ParseInput& in, std::size_t n) {
  return in.at_punct('=', n) && !in.at_puncts("==", n) && !in.at_puncts("=>", n);
}

bool at_lifetime_fragment(const ParseInput& in, std::size_t n) {
  const Token* group = in.peek(n);
  if (!group || !group->is_group(Delimiter::None)) return false;
  const ParseInput inner = in.nested(group);
  return inner.at_lifetime() && !inner.peek(2);
}

Status parse_lifetime(ParseInput& in) {
  if (at_lifetime_fragment(in)) {
    in.bump();
    return ok_status();
  }
  if (!in.at_lifetime()) return in.fail_expected("lifetime");
  const Token* tick = in.bump();
  if (is_underscore(in.bump())) in.note_elision(tick);
  return ok_status();
}

Status skip_expression(ParseInput& in) {
  const std::uint32_t start = in.position();
  while (!in.at_end() && !in.at_punct(';')) in.bump();
  if (in.position() == start) return in.fail_expected("expression");
  return ok_status();
}

}  // namespace tfwrap::parse_detail

// ==========================================================================
// Paths and generic arguments:
//   path      = `::`? segment (`::` segment)*  |  `<` type (`as` path)? `>` (`::` segment)+
//   segment   = ident (`::`? `<` args `>` | `(` types `)` (`->` type)?)?
//   arg       = lifetime | type | const | ident args? `=` (type | const) | ident args? `:` bounds

namespace tfwrap {

using namespace parse_detail;

namespace parse_detail {

namespace {

// `(A, B) -> C` after a segment of a type path; `(..)` (return type
// notation) is taken as written.
Status parse_fn_sugar(ParseInput& in) {
  // Its elisions are its own, higher-ranked.
  const ParseInput::ElisionRecord none(in, nullptr);
  ParseInput args = in.nested(in.bump());
  if (!args.at_puncts("...") && args.eat_puncts("..")) {
    TFW_CHECK(args.expect_end());
  } else {
    while (!args.at_end()) {
      TFW_CHECK(skip_type(args, AllowPlus::Yes));
      if (!args.eat_punct(',')) break;
    }
    TFW_CHECK(args.expect_end());
  }
  if (in.eat_puncts("->")) return status_of(skip_type(in, AllowPlus::No));
  return ok_status();
}

bool at_generic_args(const ParseInput& in, PathStyle style) {
  if (in.at_puncts("::") && in.at_punct('<', 2)) return true;
  // `<=` and `<-` never open arguments in a type.
  return style == PathStyle::Type && in.at_punct('<') && !in.at_puncts("<=") &&
         !in.at_puncts("<-");
}

// The path grammar serves two uses: a path that is kept (an attribute's, a
// trait's, a macro's name) and one that is only checked (in a type, a
// bound, a const argument), which is most of them. The readers below take
// the `Path` to fill in, or null to keep nothing, so that checking makes no
// segment vector.

// One segment, appended to `path` if there is one: whether it has arguments.
Result<bool> read_segment(ParseInput& in, PathStyle style, Path* path) {
  TFW_TAKE(ident, in.expect_ident());
  const std::uint32_t args_start = in.position();
  if (at_generic_args(in, style)) {
    TFW_CHECK(parse_generic_args(in));
  } else if (style == PathStyle::Type && in.at_group(Delimiter::Parenthesis)) {
    TFW_CHECK(parse_fn_sugar(in));
  }
  if (path) {
    path->segments.push_back(PathSegment{.ident = *ident, .arguments = in.since(args_start)});
  }
  return in.position() != args_start;
}

// More `::segment`s after those already read: whether any has arguments.
Result<bool> read_more_segments(ParseInput& in, PathStyle style, Path* path) {
  bool arguments = false;
  while (in.at_puncts("::") && in.at_ident(2)) {
    in.eat_puncts("::");
    TFW_CHECK(not_dollar_crate(in));
    TFW_TAKE(has, read_segment(in, style, path));
    arguments = arguments || has;
  }
  return arguments;
}

// An argument that begins with an identifier: a binding `Item = T`, a
// constraint `Item: Bound`, or a type path whose first segment is parsed.
Status parse_ident_led_arg(ParseInput& in) {
  TFW_TAKE(first_has_arguments, read_segment(in, PathStyle::Type, nullptr));
  if (at_single_eq(in)) {
    in.bump();
    if (in.at_group(Delimiter::Brace) || (in.peek() && in.peek()->is_literal()) ||
        in.at_punct('-') || in.at_group(Delimiter::None)) {
      return parse_const_arg(in);
    }
    return status_of(skip_type(in, AllowPlus::Yes));
  }
  if (at_single_colon(in)) {
    in.bump();
    return parse_bounds(in, AllowPlus::Yes);
  }
  TFW_TAKE(more_have_arguments, read_more_segments(in, PathStyle::Type, nullptr));
  const PathShape shape{.qualified = false,
                        .arguments = first_has_arguments || more_have_arguments};
  return status_of(finish_path_type(in, AllowPlus::Yes, shape));
}

bool starts_other_type(const Token* t) {
  static constexpr std::string_view kKeywords[] = {"dyn", "impl", "fn", "unsafe", "extern", "for"};
  return is_keyword_in(t, kKeywords) || is_underscore(t);
}

Status parse_generic_arg(ParseInput& in) {
  const Token* t = in.peek();
  if (!t) return in.fail_expected("generic argument");
  if (in.at_lifetime()) return parse_lifetime(in);
  // A fragment (`$t:ty`, `$e:expr`, `$l:lifetime`, `$p:path`) the macro
  // already checked: as an argument, any of them is whole.
  if (t->is_group(Delimiter::None)) {
    in.bump();
    return ok_status();
  }
  if (t->is_literal() || t->is_group(Delimiter::Brace) || t->is_punct('-')) {
    return parse_const_arg(in);
  }
  if (t->is_ident() && !starts_other_type(t) && !in.at_punct('!', 1)) {
    return parse_ident_led_arg(in);
  }
  return status_of(skip_type(in, AllowPlus::Yes));
}

}  // namespace

Status parse_generic_args(ParseInput& in) {
  const ParseInput::DepthGuard deeper(in);
  TFW_CHECK(in.check_depth());
  in.eat_puncts("::");
  TFW_CHECK(in.expect_punct('<'));
  while (!in.eat_punct('>')) {
    TFW_CHECK(parse_generic_arg(in));
    auto look = in.lookahead();
    if (look.punct(",")) {
      in.bump();
    } else if (!look.punct(">")) {
      return look.fail();
    }
  }
  return ok_status();
}

Status parse_const_arg(ParseInput& in) {
  const Token* t = in.peek();
  // `$e:expr`, `$l:literal` or `$b:block` as the argument.
  if (t && (t->is_literal() || t->is_group(Delimiter::Brace) || t->is_group(Delimiter::None))) {
    in.bump();
    return ok_status();
  }
  if (in.at_punct('-')) {
    in.bump();
    const Token* lit = in.peek();
    if (!lit || !lit->is_literal()) return in.fail_expected("literal");
    in.bump();
    return ok_status();
  }
  if (t && (t->is_ident() || in.at_puncts("::"))) return status_of(skip_path(in, PathStyle::Type));
  return in.fail_expected("const argument");
}

Status not_dollar_crate(const ParseInput& in) {
  if (in.at_keyword("$crate")) {
    return fail_at(in.peek()->span, "`$crate` in paths can only be used in start position");
  }
  return ok_status();
}

namespace {

// `<T as Trait>::A` / `<T>::A`, starting at the `<`.
Status parse_qself(ParseInput& in) {
  in.bump();
  TFW_CHECK(skip_type(in, AllowPlus::Yes));
  if (in.eat_keyword("as")) TFW_CHECK(skip_path(in, PathStyle::Type));
  TFW_CHECK(in.expect_punct('>'));
  if (!in.at_puncts("::")) return in.fail_expected("`::`");
  return ok_status();
}

// A whole path, into `path` (its segments, `leading_colon` and `tokens`)
// when there is one.
Result<PathShape> read_path(ParseInput& in, PathStyle style, Path* path) {
  const std::uint32_t start = in.position();
  // `$p:path` (or `$t:ty` naming a trait): the segments come from inside,
  // `tokens` keeps the group, which is no qualifier.
  if (const Token* group = in.peek(); group && group->is_group(Delimiter::None)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(inner.check_depth());
    TFW_TAKE(inside, read_path(inner, style, path));
    TFW_CHECK(inner.expect_end());
    if (path) path->tokens = in.since(start);
    return PathShape{.qualified = false, .arguments = inside.arguments};
  }
  PathShape shape;
  if (style == PathStyle::Type && in.at_punct('<')) {
    TFW_CHECK(parse_qself(in));
    shape.qualified = true;
    // The segments after `>::` are the path's own; the qualifier stays in
    // `tokens` only.
    in.eat_puncts("::");
    TFW_CHECK(not_dollar_crate(in));
  } else if (in.eat_puncts("::")) {
    if (path) path->leading_colon = true;
    TFW_CHECK(not_dollar_crate(in));
  }
  TFW_TAKE(first, read_segment(in, style, path));
  TFW_TAKE(more, read_more_segments(in, style, path));
  shape.arguments = first || more;
  if (path) path->tokens = in.since(start);
  return shape;
}

}  // namespace

Status parse_path_into(ParseInput& in, PathStyle style, Path& path) {
  return status_of(read_path(in, style, &path));
}

Result<PathShape> skip_path(ParseInput& in, PathStyle style) {
  return read_path(in, style, nullptr);
}

}  // namespace parse_detail

Result<Path> parse_path(ParseInput& in) {
  Path path;
  TFW_CHECK(read_path(in, PathStyle::Type, &path));
  return path;
}

}  // namespace tfwrap

// ==========================================================================
// The type grammar and trait bounds:
//   type  = path | `&` lifetime? `mut`? type | `*` (`const`|`mut`) type | `[` type (`;` expr)? `]`
//         | `(` types `)` | fn-pointer | `impl` bounds | `dyn` bounds | `!` | `_` | path `!` group
//         | invisible group
//   bound = lifetime | `(` bound `)` | `use` `<` names `>` | for<>? modifiers* path
// `+` is taken after a type only where it cannot be ambiguous: not behind
// `&`, `*` or in the return type of a fn pointer or `Fn()` sugar.

namespace tfwrap {

using namespace parse_detail;

namespace parse_detail {

namespace {

bool can_start_bound(const ParseInput& in, std::size_t n = 0) {
  const Token* t = in.peek(n);
  if (!t) return false;
  if (in.at_lifetime(n) || in.at_puncts("::", n)) return true;
  if (t->is_group()) return t->delimiter != Delimiter::Brace;
  if (t->is_punct('?') || t->is_punct('~') || t->is_punct('!')) return true;
  return t->is_ident() && !in.at_keyword("where", n);
}

// `use<'a, T>`: precise capturing, starting at `use`.
Status parse_precise_capture(ParseInput& in) {
  in.bump();
  TFW_CHECK(in.expect_punct('<'));
  while (!in.at_punct('>')) {
    if (in.at_lifetime()) {
      TFW_CHECK(parse_lifetime(in));
    } else {
      TFW_CHECK(in.expect_ident());
    }
    if (!in.eat_punct(',')) break;
  }
  return status_of(in.expect_punct('>'));
}

// Bound modifiers before the trait path: `~const`, `const`, `[const]`,
// `async`, `?`, `!`, and a `for<...>` binder.
Status parse_bound_modifiers(ParseInput& in) {
  for (;;) {
    if (in.at_keyword("for") && in.at_punct('<', 1)) {
      TFW_CHECK(parse_binder(in));
    } else if (in.at_punct('~') && in.at_keyword("const", 1)) {
      in.bump();
      in.bump();
    } else if ((in.at_keyword("const") || in.at_keyword("async")) &&
               (in.at_ident(1) || in.at_puncts("::", 1) || in.at_punct('?', 1))) {
      in.bump();
    } else if (const Token* t = in.peek(); t && t->is_group(Delimiter::Bracket)) {
      ParseInput inner = in.nested(t);
      if (!inner.eat_keyword("const") || !inner.at_end()) return in.fail_expected("trait bound");
      in.bump();
    } else if (in.at_punct('?') || in.at_punct('!')) {
      in.bump();
    } else {
      return ok_status();
    }
  }
}

Status parse_bound(ParseInput& in) {
  const ParseInput::DepthGuard deeper(in);
  TFW_CHECK(in.check_depth());
  const Token* t = in.peek();
  if (!t) return in.fail_expected("trait bound");
  if (in.at_lifetime()) return parse_lifetime(in);
  if (t->is_group(Delimiter::Parenthesis)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(parse_bound(inner));
    return inner.expect_end();
  }
  if (t->is_group(Delimiter::None)) {
    in.bump();
    return ok_status();
  }
  if (in.at_keyword("use") && in.at_punct('<', 1)) return parse_precise_capture(in);
  TFW_CHECK(parse_bound_modifiers(in));
  if (!in.at_ident() && !in.at_puncts("::")) return in.fail_expected("trait bound");
  return status_of(skip_path(in, PathStyle::Type));
}

bool at_fn_pointer(const ParseInput& in) {
  return in.at_keyword("fn") || (in.at_keyword("unsafe") && !in.at_punct('<', 1)) ||
         in.at_keyword("extern");
}

// `unsafe extern "C" fn(A, b: B, ...) -> R`, after any `for<...>`.
Status parse_fn_pointer(ParseInput& in) {
  // Its elisions are its own, higher-ranked.
  const ParseInput::ElisionRecord none(in, nullptr);
  in.eat_keyword("unsafe");
  if (in.eat_keyword("extern")) {
    if (const Token* abi = in.peek(); abi && abi->is_literal()) TFW_CHECK(in.expect_string_literal());
  }
  TFW_CHECK(in.expect_keyword("fn"));
  TFW_TAKE(parens, in.expect_group(Delimiter::Parenthesis));
  ParseInput params = in.nested(parens);
  while (!params.at_end()) {
    TFW_CHECK(skip_outer_attributes(params));
    if (params.eat_puncts("...")) {
      params.eat_punct(',');
      break;
    }
    const Token* first = params.peek();
    if (first && (first->is_ident() || is_underscore(first)) && at_single_colon(params, 1)) {
      params.bump();
      params.bump();
    }
    TFW_CHECK(skip_type(params, AllowPlus::Yes));
    if (!params.eat_punct(',')) break;
  }
  TFW_CHECK(params.expect_end());
  if (in.eat_puncts("->")) return status_of(skip_type(in, AllowPlus::No));
  return ok_status();
}

// `(T)`, `(A, B)`, `()` and, where `+` is allowed, `(Tr) + Send`.
Result<TypeKind> parse_paren_type(ParseInput& in, AllowPlus plus) {
  ParseInput inner = in.nested(in.bump());
  if (inner.at_end()) return TypeKind::Tuple;
  TFW_CHECK(skip_type(inner, AllowPlus::Yes));
  TypeKind kind = TypeKind::Paren;
  if (!inner.at_end()) {
    kind = TypeKind::Tuple;
    TFW_CHECK(inner.expect_punct(','));
    while (!inner.at_end()) {
      TFW_CHECK(skip_type(inner, AllowPlus::Yes));
      if (!inner.eat_punct(',')) break;
    }
    TFW_CHECK(inner.expect_end());
  }
  if (kind == TypeKind::Paren && plus == AllowPlus::Yes && in.eat_punct('+')) {
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
    return TypeKind::TraitObject;
  }
  return kind;
}

// `[T]` or `[T; N]`; the length is any expression.
Result<TypeKind> parse_bracket_type(ParseInput& in) {
  ParseInput inner = in.nested(in.bump());
  TFW_CHECK(skip_type(inner, AllowPlus::Yes));
  if (inner.at_end()) return TypeKind::Slice;
  TFW_CHECK(inner.expect_punct(';'));
  if (inner.at_end()) return inner.fail_expected("expression");
  return TypeKind::Array;
}

bool at_dyn(const ParseInput& in) {
  return in.at_keyword("dyn") && !in.at_puncts("::", 1) && !in.at_punct('<', 1) &&
         can_start_bound(in, 1);
}

Result<TypeKind> parse_type_kind(ParseInput& in, AllowPlus plus) {
  const Token* t = in.peek();
  if (!t) return in.fail_expected("type");
  if (t->is_group(Delimiter::Parenthesis)) return parse_paren_type(in, plus);
  if (t->is_group(Delimiter::Bracket)) return parse_bracket_type(in);
  if (t->is_group(Delimiter::None)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(skip_type(inner, AllowPlus::Yes));
    TFW_CHECK(inner.expect_end());
    return TypeKind::Group;
  }
  if (t->is_punct('&')) {
    in.bump();
    if (in.at_lifetime() || at_lifetime_fragment(in)) {
      TFW_CHECK(parse_lifetime(in));
    } else {
      in.note_elision(t);
    }
    in.eat_keyword("mut");
    TFW_CHECK(skip_type(in, AllowPlus::No));
    return TypeKind::Reference;
  }
  if (t->is_punct('*')) {
    in.bump();
    auto look = in.lookahead();
    if (!look.keyword("const") && !look.keyword("mut")) return look.fail();
    in.bump();
    TFW_CHECK(skip_type(in, AllowPlus::No));
    return TypeKind::Pointer;
  }
  if (t->is_punct('!')) {
    in.bump();
    return TypeKind::Never;
  }
  if (is_underscore(t)) {
    in.bump();
    return TypeKind::Infer;
  }
  if (in.at_keyword("for") && in.at_punct('<', 1)) {
    TFW_CHECK(parse_binder(in));
    if (at_fn_pointer(in)) {
      TFW_CHECK(parse_fn_pointer(in));
      return TypeKind::BareFn;
    }
    // `for<'a> Tr<'a>` written without `dyn` (edition 2015).
    TFW_CHECK(skip_path(in, PathStyle::Type));
    if (plus == AllowPlus::Yes && in.eat_punct('+')) TFW_CHECK(parse_bounds(in, plus));
    return TypeKind::TraitObject;
  }
  if (at_fn_pointer(in)) {
    TFW_CHECK(parse_fn_pointer(in));
    return TypeKind::BareFn;
  }
  if (in.at_keyword("impl")) {
    in.bump();
    TFW_CHECK(parse_bounds(in, plus));
    return TypeKind::ImplTrait;
  }
  if (at_dyn(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, plus));
    return TypeKind::TraitObject;
  }
  if (t->is_ident() || t->is_punct('<') || in.at_puncts("::")) {
    TFW_TAKE(path, skip_path(in, PathStyle::Type));
    return finish_path_type(in, plus, path);
  }
  return in.fail_expected("type");
}

}  // namespace

Result<TypeKind> skip_type(ParseInput& in, AllowPlus plus) {
  const ParseInput::DepthGuard deeper(in);
  TFW_CHECK(in.check_depth());
  return parse_type_kind(in, plus);
}

Status parse_type_into(ParseInput& in, AllowPlus plus, Type& type) {
  const std::uint32_t start = in.position();
  TFW_TAKE(kind, skip_type(in, plus));
  type.kind = kind;
  type.tokens = in.since(start);
  return ok_status();
}

Result<TypeKind> finish_path_type(ParseInput& in, AllowPlus plus, PathShape path) {
  const Token* bang = in.peek();
  if (path.names_macro() && bang && bang->is_punct('!')) {
    const Token* group = in.peek(1);
    if (group && group->is_group() && group->delimiter != Delimiter::None) {
      in.bump();
      in.bump();
      return TypeKind::Macro;
    }
  }
  if (plus == AllowPlus::Yes && in.eat_punct('+')) {
    TFW_CHECK(parse_bounds(in, plus));
    return TypeKind::TraitObject;
  }
  return TypeKind::Path;
}

Status parse_bounds(ParseInput& in, AllowPlus plus) {
  while (can_start_bound(in)) {
    TFW_CHECK(parse_bound(in));
    if (plus == AllowPlus::No || !in.eat_punct('+')) break;
  }
  return ok_status();
}

Status parse_lifetime_bounds(ParseInput& in) {
  while (in.at_lifetime() || at_lifetime_fragment(in)) {
    TFW_CHECK(parse_lifetime(in));
    if (!in.eat_punct('+')) break;
  }
  return ok_status();
}

Status parse_binder(ParseInput& in) {
  TFW_CHECK(in.expect_keyword("for"));
  TFW_CHECK(in.expect_punct('<'));
  while (!in.at_punct('>')) {
    TFW_CHECK(skip_outer_attributes(in));
    if (in.at_lifetime()) {
      TFW_CHECK(parse_lifetime(in));
      if (at_single_colon(in)) {
        in.bump();
        TFW_CHECK(parse_lifetime_bounds(in));
      }
    } else {
      // `for<T>` (non-lifetime binders).
      TFW_CHECK(in.expect_ident());
      if (at_single_colon(in)) {
        in.bump();
        TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
      }
    }
    if (!in.eat_punct(',')) break;
  }
  return status_of(in.expect_punct('>'));
}

}  // namespace parse_detail

Result<Type> parse_type(ParseInput& in) {
  Type type;
  TFW_CHECK(parse_type_into(in, AllowPlus::Yes, type));
  return type;
}

}  // namespace tfwrap

// ==========================================================================
// Generic parameters and where clauses:
//   generics = `<` (param (`,` param)* `,`?)? `>`
//   param    = attrs (lifetime (`:` lifetimes)? | ident (`:` bounds)? (`=` type)?
//                     | `const` ident `:` type (`=` const)?)
//   where    = `where` (predicate `,`)* predicate?
//   predicate = lifetime `:` lifetimes | for<>? type `:` bounds

namespace tfwrap {

using namespace parse_detail;

namespace {

// Each parameter is built in place in the list, which an error discards as
// a whole.

void parse_lifetime_param(ParseInput& in, LifetimeParam& p) {
  const std::uint32_t lifetime_start = in.position();
  if (at_lifetime_fragment(in)) {
    ParseInput inner = in.nested(in.bump());
    p.apostrophe = *inner.bump();
    p.name = *inner.bump();
  } else {
    p.apostrophe = *in.bump();
    p.name = *in.bump();
  }
  p.lifetime = in.since(lifetime_start);
}

Status parse_lifetime_param_bounds(ParseInput& in, LifetimeParam& p) {
  const std::uint32_t start = in.position();
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_lifetime_bounds(in));
  }
  p.bounds = in.since(start);
  return ok_status();
}

Status parse_const_param(ParseInput& in, ConstParam& p) {
  p.const_kw = *in.bump();
  TFW_CHECK(in.expect_ident(p.name));
  TFW_CHECK(in.expect_punct(':', p.colon));
  TFW_CHECK(parse_type_into(in, AllowPlus::Yes, p.ty));
  const std::uint32_t start = in.position();
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_const_arg(in));
  }
  p.default_value = in.since(start);
  return ok_status();
}

Status parse_type_param(ParseInput& in, TypeParam& p) {
  TFW_CHECK(in.expect_ident(p.name));
  const std::uint32_t bounds_start = in.position();
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
  }
  p.bounds = in.since(bounds_start);
  const std::uint32_t default_start = in.position();
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(skip_type(in, AllowPlus::Yes));
  }
  p.default_value = in.since(default_start);
  return ok_status();
}

// One parameter, appended to `params`.
Status parse_generic_param(ParseInput& in, std::vector<GenericParam>& params) {
  Attributes attrs;
  TFW_CHECK(append_outer_attributes(in, attrs));
  auto look = in.lookahead();
  if (look.check(in.at_lifetime() || at_lifetime_fragment(in), "lifetime")) {
    LifetimeParam& p = *add_node(params, GenericParam::Kind::Lifetime).as_lifetime();
    p.attrs = std::move(attrs);
    parse_lifetime_param(in, p);
    return parse_lifetime_param_bounds(in, p);
  }
  if (look.check(in.at_ident() && !in.at_keyword("const"), "identifier")) {
    TypeParam& p = *add_node(params, GenericParam::Kind::Type).as_type();
    p.attrs = std::move(attrs);
    return parse_type_param(in, p);
  }
  if (look.keyword("const")) {
    ConstParam& p = *add_node(params, GenericParam::Kind::Const).as_const();
    p.attrs = std::move(attrs);
    return parse_const_param(in, p);
  }
  return look.fail();
}

Status parse_where_predicate(ParseInput& in) {
  if (in.at_lifetime() || at_lifetime_fragment(in)) {
    TFW_CHECK(parse_lifetime(in));
    TFW_CHECK(in.expect_punct(':'));
    return parse_lifetime_bounds(in);
  }
  if (in.at_keyword("for") && in.at_punct('<', 1)) TFW_CHECK(parse_binder(in));
  TFW_CHECK(skip_type(in, AllowPlus::Yes));
  if (!at_single_colon(in)) return in.fail_expected("`:`");
  in.bump();
  return parse_bounds(in, AllowPlus::Yes);
}

bool at_where_end(const ParseInput& in) {
  return in.at_end() || in.at_group(Delimiter::Brace) || in.at_punct(';') || at_single_eq(in);
}

}  // namespace

Status parse_generics(ParseInput& in, Generics& g) {
  if (!in.at_punct('<')) return ok_status();
  keep(g.lt, in.bump());
  while (!in.at_punct('>')) {
    TFW_CHECK(parse_generic_param(in, g.params));
    auto look = in.lookahead();
    const bool comma = look.punct(",");
    if (comma) keep(g.params.back().comma, in.bump());
    if (!comma && !look.punct(">")) return look.fail();
  }
  keep(g.gt, in.bump());
  return ok_status();
}

Status parse_detail::skip_generics(ParseInput& in) {
  Generics generics;
  return parse_generics(in, generics);
}

Status parse_detail::skip_where_clause(ParseInput& in) {
  if (!in.at_keyword("where")) return ok_status();
  in.bump();
  while (!at_where_end(in)) {
    TFW_CHECK(parse_where_predicate(in));
    if (!in.eat_punct(',')) break;
  }
  return ok_status();
}

Status parse_where_clause(ParseInput& in, std::optional<WhereClause>& where) {
  const std::uint32_t start = in.position();
  TFW_CHECK(skip_where_clause(in));
  // Only a where clause consumes anything.
  if (in.position() != start) where.emplace(WhereClause{.tokens = in.since(start)});
  return ok_status();
}

}  // namespace tfwrap
