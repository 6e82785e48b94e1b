// `impl` blocks:
//   impl   = `const`? `default`? `unsafe`? `impl` generics (`const`? `!`? path `for`)? type
//            where? `{` inner-attrs member* `}`
//   member = attrs vis `default`? (fn | const | type | macro)
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace {

// After `impl`, a `<` opens generics unless it starts a qualified self type
// (`impl <T as Tr>::A {}`).
bool at_impl_generics(const ParseInput& in) {
  if (!in.at_punct('<')) return false;
  if (in.at_punct('>', 1) || in.at_punct('#', 1) || in.at_lifetime(1) || in.at_keyword("const", 1)) {
    return true;
  }
  return in.at_ident(1) &&
         (in.at_punct(',', 2) || in.at_punct('>', 2) || at_single_colon(in, 2) || at_single_eq(in, 2));
}

bool at_member_default(const ParseInput& in) {
  return in.at_keyword("default") &&
         (in.at_keyword("fn", 1) || in.at_keyword("const", 1) || in.at_keyword("type", 1) ||
          in.at_keyword("unsafe", 1) || in.at_keyword("async", 1) || in.at_keyword("extern", 1));
}

Result<ImplMember> parse_impl_member(ParseInput& in, int depth) {
  TFW_CHECK(check_depth(in, depth));
  const std::uint32_t start = in.position();
  TFW_TRY(attrs, parse_outer_attributes(in));
  const std::uint32_t after_attrs = in.position();
  TFW_TRY(vis, parse_visibility(in));
  std::optional<Token> default_kw;
  if (at_member_default(in)) default_kw = *in.bump();
  if (at_fn_start(in)) {
    TFW_TRY(sig, parse_signature(in, depth + 1));
    if (in.at_group(Delimiter::Brace)) {
      ImplFn fn{.attrs = std::move(attrs), .vis = std::move(vis), .default_kw = default_kw,
                .sig = std::move(sig), .body = {}};
      TFW_TRY(body, parse_block(in, fn.attrs));
      fn.body = std::move(body);
      return ImplMember{std::move(fn)};
    }
    // A method without a body has no structured kind.
    if (in.eat_punct(';')) return ImplMember{ImplRaw{.tokens = in.since(start)}};
    return in.error_expected_one_of({"curly braces", "`;`"});
  }
  ImplOther other{.kind = ImplOther::Kind::Const, .attrs = std::move(attrs), .rest = {}};
  if (in.at_keyword("const")) {
    TFW_CHECK(parse_const_rest(in, depth + 1));
  } else if (in.at_keyword("type")) {
    other.kind = ImplOther::Kind::Type;
    TFW_CHECK(parse_type_alias_rest(in, depth + 1));
  } else if (!default_kw && at_macro_invocation(in)) {
    other.kind = ImplOther::Kind::Macro;
    TFW_CHECK(parse_macro_invocation(in, depth + 1));
  } else {
    return in.error_expected_one_of({"`fn`", "`const`", "`type`", "macro invocation"});
  }
  other.rest = in.since(after_attrs);
  return ImplMember{std::move(other)};
}

// The trait part `!Trait for` / `Trait for`, if the block has one. The
// trait path is told from the self type only by the `for` after it.
Result<std::optional<ImplTraitPart>> parse_trait_part(ParseInput& in, int depth) {
  ImplTraitPart part;
  if (in.at_punct('!') && !in.at_group(Delimiter::Brace, 1)) {
    part.bang = *in.bump();
  } else {
    const std::uint32_t start = in.position();
    TFW_CHECK(parse_type_with(in, depth + 1, AllowPlus::Yes));
    if (!in.at_keyword("for")) {
      in.reset(start);
      return std::optional<ImplTraitPart>{};
    }
    in.reset(start);
  }
  TFW_TRY(path, parse_path(in, depth + 1));
  part.path = std::move(path);
  TFW_TRY(for_kw, in.expect_keyword("for"));
  part.for_kw = *for_kw;
  return std::optional<ImplTraitPart>{std::move(part)};
}

}  // namespace

namespace parse_detail {

bool at_impl_start(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_keyword("const", n)) ++n;
  if (in.at_keyword("default", n)) ++n;
  if (in.at_keyword("unsafe", n)) ++n;
  return in.at_keyword("impl", n) && !in.at_puncts("::", n + 1);
}

Result<Item> parse_impl(ParseInput& in, int depth, Attributes attrs, std::uint32_t item_start) {
  ImplItem impl;
  impl.attrs = std::move(attrs);
  // `const impl` and `impl const Trait` (const trait impls) are kept as raw
  // tokens: their methods are const and must not be rewritten.
  bool const_impl = in.eat_keyword("const") != nullptr;
  if (const Token* t = in.eat_keyword("default")) impl.default_kw = *t;
  if (const Token* t = in.eat_keyword("unsafe")) impl.unsafe_kw = *t;
  TFW_TRY(impl_kw, in.expect_keyword("impl"));
  impl.impl_kw = *impl_kw;
  if (at_impl_generics(in)) {
    TFW_TRY(generics, parse_generics(in, depth + 1));
    impl.generics = std::move(generics);
  }
  if (in.at_keyword("const") && !in.at_group(Delimiter::Brace, 1)) {
    const_impl = true;
    in.bump();
  }
  TFW_TRY(trait_part, parse_trait_part(in, depth));
  impl.trait_part = std::move(trait_part);
  TFW_TRY(self_ty, parse_type_with(in, depth + 1, AllowPlus::Yes));
  impl.self_ty = std::move(self_ty);
  TFW_TRY(where, parse_where_clause(in, depth + 1));
  impl.generics.where_clause = std::move(where);
  TFW_TRY(brace, in.expect_group(Delimiter::Brace));
  impl.brace = *brace;
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  for (Attribute& a : inner) impl.attrs.push_back(std::move(a));
  while (!body.at_end()) {
    TFW_TRY(member, parse_impl_member(body, depth + 1));
    impl.items.push_back(std::move(member));
  }
  if (const_impl) return Item{RawItem{.tokens = in.since(item_start)}};
  return Item{std::move(impl)};
}

}  // namespace parse_detail

}  // namespace tfwrap
