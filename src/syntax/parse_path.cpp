// Paths and generic arguments:
//   path      = `::`? segment (`::` segment)*  |  `<` type (`as` path)? `>` (`::` segment)+
//   segment   = ident (`::`? `<` args `>` | `(` types `)` (`->` type)?)?
//   arg       = lifetime | type | const | ident args? `=` (type | const) | ident args? `:` bounds
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace parse_detail {

namespace {

// `(A, B) -> C` after a segment of a type path; `(..)` (return type
// notation) is taken as written.
Status parse_fn_sugar(ParseInput& in, int depth) {
  // The caller has already seen the parenthesis group. Bumping it moves `in` past the whole group,
  // so the arguments are read from `args` while `->` is looked for in `in`.
  ParseInput args = in.nested(in.bump());
  // `...` also begins with two dots, so it is excluded here and goes to the type loop instead.
  if (args.at_puncts("..") && !args.at_puncts("...")) {
    args.bump();
    args.bump();
    TFW_CHECK(args.expect_end());
  } else {
    // `()` skips the loop and `(A, B,)` ends it cleanly. For `(A B)` the missing comma breaks out
    // after `A`, and `expect_end` then rejects `B`.
    while (!args.at_end()) {
      TFW_CHECK(parse_type_with(args, depth + 1, AllowPlus::Yes));
      if (!args.eat_punct(',')) break;
    }
    TFW_CHECK(args.expect_end());
  }
  if (in.at_puncts("->")) {
    in.bump();
    in.bump();
    // With `AllowPlus::No`, the `+` in `Fn(A) -> B + Send` is not taken as part of `B` and stays
    // for whoever reads the enclosing type.
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::No));
  }
  return ok_status();
}

// Looks ahead without consuming. `::<` opens arguments in either case below, but a bare `<` does
// so only in `PathStyle::Type`; otherwise it is left unread.
bool at_generic_args(const ParseInput& in, PathStyle style) {
  if (in.at_puncts("::") && in.at_punct('<', 2)) return true;
  // `<=` and `<-` never open arguments in a type.
  return style == PathStyle::Type && in.at_punct('<') && !in.at_puncts("<=") &&
         !in.at_puncts("<-");
}

// An argument that begins with an identifier: a binding `Item = T`, a
// constraint `Item: Bound`, or a type path whose first segment is parsed.
Status parse_ident_led_arg(ParseInput& in, int depth) {
  // Taken before the first segment, so that `finish_path` can include that segment in the path's
  // tokens.
  const std::uint32_t start = in.position();
  TFW_TRY(first, parse_path_segment(in, depth, PathStyle::Type));
  if (at_single_eq(in)) {
    in.bump();
    // Only these starts are certain to be constants. A name, as in `N = MAX`, is read as a type
    // path, since the tokens alone cannot tell the two apart.
    if (in.at_group(Delimiter::Brace) || (in.peek() && in.peek()->is_literal()) ||
        in.at_punct('-')) {
      return parse_const_arg(in, depth);
    }
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
    return ok_status();
  }
  if (at_single_colon(in)) {
    in.bump();
    return parse_bounds(in, depth + 1, AllowPlus::Yes);
  }
  Path path;
  path.segments.push_back(std::move(first));
  TFW_CHECK(finish_path(in, depth, PathStyle::Type, start, path));
  TFW_CHECK(finish_path_type(in, depth, AllowPlus::Yes, path));
  return ok_status();
}

// `t` must not be null: the keyword tests dereference it before `is_underscore` is reached.
bool starts_other_type(const Token* t) {
  return t->is_keyword("dyn") || t->is_keyword("impl") || t->is_keyword("fn") ||
         t->is_keyword("unsafe") || t->is_keyword("extern") || t->is_keyword("for") ||
         is_underscore(t);
}

Status parse_generic_arg(ParseInput& in, int depth) {
  const Token* t = in.peek();
  if (!t) return in.error_expected("generic argument");
  if (in.at_lifetime()) return parse_lifetime(in);
  if (t->is_literal() || t->is_group(Delimiter::Brace) || t->is_punct('-')) {
    return parse_const_arg(in, depth);
  }
  // An identifier followed by `!`, as in `m!(..)`, is a macro type and is left to
  // `parse_type_with`.
  if (t->is_ident() && !starts_other_type(t) && !in.at_punct('!', 1)) {
    return parse_ident_led_arg(in, depth);
  }
  TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
  return ok_status();
}

}  // namespace

Status parse_generic_args(ParseInput& in, int depth) {
  // Nested arguments come back here with a larger `depth`, so this check bounds the recursion on
  // deeply nested input.
  TFW_CHECK(check_depth(in, depth));
  if (in.at_puncts("::")) {
    in.bump();
    in.bump();
  }
  TFW_CHECK(in.expect_punct('<'));
  // Accepts `<>` and a trailing comma. In `<A B>` the loop breaks after `A`, and the check below
  // reports that `,` or `>` was expected.
  while (!in.at_punct('>')) {
    TFW_CHECK(parse_generic_arg(in, depth));
    if (!in.eat_punct(',')) break;
  }
  // Takes a single `>`, so in `Vec<Vec<T>>` the inner list leaves the second one to close the
  // outer list.
  if (in.eat_punct('>')) return ok_status();
  return in.error_expected_one_of({"`,`", "`>`"});
}

Status parse_const_arg(ParseInput& in, int depth) {
  const Token* t = in.peek();
  if (t && (t->is_literal() || t->is_group(Delimiter::Brace))) {
    in.bump();
    return ok_status();
  }
  // Only a literal may follow the minus: `-1` passes, `-N` is an error.
  if (in.at_punct('-')) {
    in.bump();
    const Token* lit = in.peek();
    if (!lit || !lit->is_literal()) return in.error_expected("literal");
    in.bump();
    return ok_status();
  }
  if (t && (t->is_ident() || in.at_puncts("::"))) {
    TFW_CHECK(parse_path_styled(in, depth + 1, PathStyle::Type));
    return ok_status();
  }
  return in.error_expected("const argument");
}

Result<PathSegment> parse_path_segment(ParseInput& in, int depth, PathStyle style) {
  PathSegment seg;
  TFW_TRY(ident, in.expect_ident());
  seg.ident = *ident;
  // Marks the position after the identifier, so `arguments` is empty for a plain segment and
  // includes the leading `::` of `::<T>`.
  const std::uint32_t args_start = in.position();
  if (at_generic_args(in, style)) {
    TFW_CHECK(parse_generic_args(in, depth + 1));
  } else if (style == PathStyle::Type && in.at_group(Delimiter::Parenthesis)) {
    TFW_CHECK(parse_fn_sugar(in, depth + 1));
  }
  seg.arguments = in.since(args_start);
  return seg;
}

Status finish_path(ParseInput& in, int depth, PathStyle style, std::uint32_t start, Path& path) {
  // Requiring an identifier after `::` leaves other continuations unconsumed: `a::b::*` stops
  // after `b` with `::*` still in the input.
  while (in.at_puncts("::") && in.at_ident(2)) {
    in.bump();
    in.bump();
    TFW_TRY(seg, parse_path_segment(in, depth, style));
    path.segments.push_back(std::move(seg));
  }
  path.tokens = in.since(start);
  return ok_status();
}

namespace {

// `<T as Trait>::A` / `<T>::A`, starting at the `<`.
Status parse_qself(ParseInput& in, int depth) {
  in.bump();
  TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
  if (in.eat_keyword("as")) TFW_CHECK(parse_path_styled(in, depth + 1, PathStyle::Type));
  TFW_CHECK(in.expect_punct('>'));
  // Only checks for `::`; `parse_path_styled` consumes its two tokens.
  if (!in.at_puncts("::")) return in.error_expected("`::`");
  return ok_status();
}

}  // namespace

Result<Path> parse_path_styled(ParseInput& in, int depth, PathStyle style) {
  TFW_CHECK(check_depth(in, depth));
  Path path;
  const std::uint32_t start = in.position();
  if (style == PathStyle::Type && in.at_punct('<')) {
    TFW_CHECK(parse_qself(in, depth));
    // The segments after `>::` are the path's own; the qualifier stays in
    // `tokens` only.
    in.bump();
    in.bump();
  } else if (in.at_puncts("::")) {
    path.leading_colon = true;
    in.bump();
    in.bump();
  }
  // At least one segment is required, so a lone `::` or `<T>::` fails here.
  TFW_TRY(first, parse_path_segment(in, depth, style));
  path.segments.push_back(std::move(first));
  TFW_CHECK(finish_path(in, depth, style, start, path));
  return path;
}

}  // namespace parse_detail

Result<Path> parse_path(ParseInput& in, int depth) {
  return parse_path_styled(in, depth, PathStyle::Type);
}

}  // namespace tfwrap
