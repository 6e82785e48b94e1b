// The type grammar and trait bounds:
//   type  = path | `&` lifetime? `mut`? type | `*` (`const`|`mut`) type | `[` type (`;` expr)? `]`
//         | `(` types `)` | fn-pointer | `impl` bounds | `dyn` bounds | `!` | `_` | path `!` group
//         | invisible group
//   bound = lifetime | `(` bound `)` | `use` `<` names `>` | for<>? modifiers* path
// `+` is taken after a type only where it cannot be ambiguous: not behind
// `&`, `*` or in the return type of a fn pointer or `Fn()` sugar.
#include "syntax/parse_internal.hpp"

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
  return t->is_ident() && !t->is_keyword("where");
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
  TFW_CHECK(in.expect_punct('>'));
  return ok_status();
}

// Bound modifiers before the trait path: `~const`, `const`, `[const]`,
// `async`, `?`, `!`, and a `for<...>` binder.
Status parse_bound_modifiers(ParseInput& in, int depth) {
  for (;;) {
    if (in.at_keyword("for") && in.at_punct('<', 1)) {
      TFW_CHECK(parse_binder(in, depth));
    } else if (in.at_punct('~') && in.at_keyword("const", 1)) {
      in.bump();
      in.bump();
    } else if ((in.at_keyword("const") || in.at_keyword("async")) &&
               (in.at_ident(1) || in.at_puncts("::", 1) || in.at_punct('?', 1))) {
      in.bump();
    } else if (const Token* t = in.peek(); t && t->is_group(Delimiter::Bracket)) {
      ParseInput inner = in.nested(t);
      if (!inner.eat_keyword("const") || !inner.at_end()) return in.error_expected("trait bound");
      in.bump();
    } else if (in.at_punct('?') || in.at_punct('!')) {
      in.bump();
    } else {
      return ok_status();
    }
  }
}

Status parse_bound(ParseInput& in, int depth) {
  TFW_CHECK(check_depth(in, depth));
  const Token* t = in.peek();
  if (!t) return in.error_expected("trait bound");
  if (in.at_lifetime()) return parse_lifetime(in);
  if (t->is_group(Delimiter::Parenthesis)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(parse_bound(inner, depth + 1));
    return inner.expect_end();
  }
  if (t->is_group(Delimiter::None)) {
    in.bump();
    return ok_status();
  }
  if (t->is_keyword("use") && in.at_punct('<', 1)) return parse_precise_capture(in);
  TFW_CHECK(parse_bound_modifiers(in, depth));
  if (!in.at_ident() && !in.at_puncts("::")) return in.error_expected("trait bound");
  TFW_CHECK(parse_path_styled(in, depth + 1, PathStyle::Type));
  return ok_status();
}

bool at_fn_pointer(const ParseInput& in) {
  return in.at_keyword("fn") || (in.at_keyword("unsafe") && !in.at_punct('<', 1)) ||
         in.at_keyword("extern");
}

// `unsafe extern "C" fn(A, b: B, ...) -> R`, after any `for<...>`.
Status parse_fn_pointer(ParseInput& in, int depth) {
  in.eat_keyword("unsafe");
  if (in.eat_keyword("extern")) {
    if (const Token* abi = in.peek(); abi && abi->is_literal()) TFW_CHECK(in.expect_string_literal());
  }
  TFW_CHECK(in.expect_keyword("fn"));
  TFW_TRY(parens, in.expect_group(Delimiter::Parenthesis));
  ParseInput params = in.nested(parens);
  while (!params.at_end()) {
    TFW_CHECK(parse_outer_attributes(params));
    if (params.at_puncts("...")) {
      for (int i = 0; i < 3; ++i) params.bump();
      params.eat_punct(',');
      break;
    }
    const Token* first = params.peek();
    if (first && (first->is_ident() || is_underscore(first)) && at_single_colon(params, 1)) {
      params.bump();
      params.bump();
    }
    TFW_CHECK(parse_type_with(params, depth + 1, AllowPlus::Yes));
    if (!params.eat_punct(',')) break;
  }
  TFW_CHECK(params.expect_end());
  if (in.at_puncts("->")) {
    in.bump();
    in.bump();
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::No));
  }
  return ok_status();
}

// `(T)`, `(A, B)`, `()` and, where `+` is allowed, `(Tr) + Send`.
Result<TypeKind> parse_paren_type(ParseInput& in, int depth, AllowPlus plus) {
  ParseInput inner = in.nested(in.bump());
  if (inner.at_end()) return TypeKind::Tuple;
  TFW_CHECK(parse_type_with(inner, depth + 1, AllowPlus::Yes));
  TypeKind kind = TypeKind::Paren;
  if (!inner.at_end()) {
    kind = TypeKind::Tuple;
    TFW_CHECK(inner.expect_punct(','));
    while (!inner.at_end()) {
      TFW_CHECK(parse_type_with(inner, depth + 1, AllowPlus::Yes));
      if (!inner.eat_punct(',')) break;
    }
    TFW_CHECK(inner.expect_end());
  }
  if (kind == TypeKind::Paren && plus == AllowPlus::Yes && in.eat_punct('+')) {
    TFW_CHECK(parse_bounds(in, depth + 1, AllowPlus::Yes));
    return TypeKind::TraitObject;
  }
  return kind;
}

// `[T]` or `[T; N]`; the length is any expression.
Result<TypeKind> parse_bracket_type(ParseInput& in, int depth) {
  ParseInput inner = in.nested(in.bump());
  TFW_CHECK(parse_type_with(inner, depth + 1, AllowPlus::Yes));
  if (inner.at_end()) return TypeKind::Slice;
  TFW_CHECK(inner.expect_punct(';'));
  if (inner.at_end()) return inner.error_expected("expression");
  return TypeKind::Array;
}

bool at_dyn(const ParseInput& in) {
  return in.at_keyword("dyn") && !in.at_puncts("::", 1) && !in.at_punct('<', 1) &&
         can_start_bound(in, 1);
}

Result<TypeKind> parse_type_kind(ParseInput& in, int depth, AllowPlus plus) {
  const Token* t = in.peek();
  if (!t) return in.error_expected("type");
  if (t->is_group(Delimiter::Parenthesis)) return parse_paren_type(in, depth, plus);
  if (t->is_group(Delimiter::Bracket)) return parse_bracket_type(in, depth);
  if (t->is_group(Delimiter::None)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(parse_type_with(inner, depth + 1, AllowPlus::Yes));
    TFW_CHECK(inner.expect_end());
    return TypeKind::Group;
  }
  if (t->is_punct('&')) {
    in.bump();
    if (in.at_lifetime()) TFW_CHECK(parse_lifetime(in));
    in.eat_keyword("mut");
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::No));
    return TypeKind::Reference;
  }
  if (t->is_punct('*')) {
    in.bump();
    if (!in.eat_keyword("const") && !in.eat_keyword("mut")) {
      return in.error_expected_one_of({"`const`", "`mut`"});
    }
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::No));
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
  if (t->is_keyword("for") && in.at_punct('<', 1)) {
    TFW_CHECK(parse_binder(in, depth));
    if (at_fn_pointer(in)) {
      TFW_CHECK(parse_fn_pointer(in, depth));
      return TypeKind::BareFn;
    }
    // `for<'a> Tr<'a>` written without `dyn` (edition 2015).
    TFW_CHECK(parse_path_styled(in, depth + 1, PathStyle::Type));
    if (plus == AllowPlus::Yes && in.eat_punct('+')) TFW_CHECK(parse_bounds(in, depth + 1, plus));
    return TypeKind::TraitObject;
  }
  if (at_fn_pointer(in)) {
    TFW_CHECK(parse_fn_pointer(in, depth));
    return TypeKind::BareFn;
  }
  if (t->is_keyword("impl")) {
    in.bump();
    TFW_CHECK(parse_bounds(in, depth + 1, plus));
    return TypeKind::ImplTrait;
  }
  if (at_dyn(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, depth + 1, plus));
    return TypeKind::TraitObject;
  }
  if (t->is_ident() || t->is_punct('<') || in.at_puncts("::")) {
    TFW_TRY(path, parse_path_styled(in, depth + 1, PathStyle::Type));
    return finish_path_type(in, depth, plus, path);
  }
  return in.error_expected("type");
}

}  // namespace

Result<Type> parse_type_with(ParseInput& in, int depth, AllowPlus plus) {
  TFW_CHECK(check_depth(in, depth));
  const std::uint32_t start = in.position();
  TFW_TRY(kind, parse_type_kind(in, depth, plus));
  return Type{.kind = kind, .tokens = in.since(start)};
}

Result<TypeKind> finish_path_type(ParseInput& in, int depth, AllowPlus plus, const Path& path) {
  bool plain = true;
  for (const PathSegment& seg : path.segments) plain = plain && seg.arguments.empty();
  const Token* bang = in.peek();
  if (plain && bang && bang->is_punct('!')) {
    const Token* group = in.peek(1);
    if (group && group->is_group() && group->delimiter != Delimiter::None) {
      in.bump();
      in.bump();
      return TypeKind::Macro;
    }
  }
  if (plus == AllowPlus::Yes && in.eat_punct('+')) {
    TFW_CHECK(parse_bounds(in, depth + 1, plus));
    return TypeKind::TraitObject;
  }
  return TypeKind::Path;
}

Status parse_bounds(ParseInput& in, int depth, AllowPlus plus) {
  TFW_CHECK(check_depth(in, depth));
  while (can_start_bound(in)) {
    TFW_CHECK(parse_bound(in, depth + 1));
    if (plus == AllowPlus::No || !in.eat_punct('+')) break;
  }
  return ok_status();
}

Status parse_lifetime_bounds(ParseInput& in) {
  while (in.at_lifetime()) {
    TFW_CHECK(parse_lifetime(in));
    if (!in.eat_punct('+')) break;
  }
  return ok_status();
}

Status parse_binder(ParseInput& in, int depth) {
  TFW_CHECK(in.expect_keyword("for"));
  TFW_CHECK(in.expect_punct('<'));
  while (!in.at_punct('>')) {
    TFW_CHECK(parse_outer_attributes(in));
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
        TFW_CHECK(parse_bounds(in, depth + 1, AllowPlus::Yes));
      }
    }
    if (!in.eat_punct(',')) break;
  }
  TFW_CHECK(in.expect_punct('>'));
  return ok_status();
}

}  // namespace parse_detail

Result<Type> parse_type(ParseInput& in, int depth) {
  return parse_type_with(in, depth, AllowPlus::Yes);
}

}  // namespace tfwrap
