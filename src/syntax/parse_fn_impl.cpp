// The grammar of functions and impl blocks: attributes, parameter patterns,
// function signatures and bodies, impl blocks and their members. The other
// items and the entry points are in parse_item.cpp; the two files are split
// so that the build can compile them side by side. Each grammar area is a
// section below.
#include "syntax/parse_internal.hpp"

// ==========================================================================
// Attributes: `#[path]`, `#[path(...)]` (any delimiter), `#[path = value]`,
// and their inner forms `#![...]`.

namespace tfwrap {

using namespace parse_detail;

namespace {

// The part inside the brackets: a path, then nothing, one delimited group,
// or `=` and a value.
Status parse_meta(ParseInput& in, Attribute& attr) {
  // `#[$m]` with a `$m:meta` fragment: the parts come from inside the group;
  // the brackets, printed as written, keep it.
  if (const Token* group = in.peek(); group && group->is_group(Delimiter::None) && !in.peek(1)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(inner.check_depth());
    return parse_meta(inner, attr);
  }
  TFW_TRY(path, parse_path_styled(in, PathStyle::Mod));
  attr.path = std::move(path);
  auto look = in.lookahead();
  if (look.check(at_single_eq(in), "`=`")) {
    in.bump();
    if (in.at_end()) return in.error_expected("expression");
    attr.form = AttrForm::NameValue;
    attr.value = in.take_rest();
    return ok_status();
  }
  // A list in any delimiter; the error names the usual one.
  const Token* t = in.peek();
  if (look.check(t && t->is_group() && t->delimiter != Delimiter::None, "parentheses")) {
    const std::uint32_t start = in.position();
    in.bump();
    attr.form = AttrForm::List;
    attr.list = in.since(start);
    return in.expect_end();
  }
  if (look.check(in.at_end(), "`]`")) {
    attr.form = AttrForm::Path;
    return ok_status();
  }
  return look.error();
}

// Into `attr`, a new entry of the caller's list (an error discards the list).
Status parse_attribute(ParseInput& in, AttrStyle style, Attribute& attr) {
  attr.style = style;
  TFW_TRY(pound, in.expect_punct('#'));
  attr.pound = *pound;
  if (style == AttrStyle::Inner) {
    TFW_TRY(bang, in.expect_punct('!'));
    attr.bang = *bang;
  }
  const std::uint32_t start = in.position();
  TFW_TRY(brackets, in.expect_group(Delimiter::Bracket));
  attr.brackets = in.since(start);
  ParseInput meta = in.nested(brackets);
  return parse_meta(meta, attr);
}

}  // namespace

Result<Attributes> parse_outer_attributes(ParseInput& in) {
  Attributes attrs;
  // Room for the usual few (a doc comment, `#[inline]`, an `allow`) and the
  // body's inner attributes, which join them.
  if (in.at_punct('#')) attrs.reserve(4);
  while (in.at_punct('#')) {
    if (in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
      return Error::at(in.peek()->span, "an inner attribute is not permitted in this context");
    }
    TFW_CHECK(parse_attribute(in, AttrStyle::Outer, attrs.emplace_back()));
  }
  return attrs;
}

Result<Attributes> parse_inner_attributes(ParseInput& in) {
  Attributes attrs;
  while (in.at_punct('#') && in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
    TFW_CHECK(parse_attribute(in, AttrStyle::Inner, attrs.emplace_back()));
  }
  return attrs;
}

}  // namespace tfwrap

// ==========================================================================
// Parameter patterns. Identifier patterns (`ref mut x @ sub`) and `_` are
// modelled; every other pattern is delimited and kept whole.

namespace tfwrap {

using namespace parse_detail;

namespace {

// Keywords that are paths or literals in a pattern, never a binding.
bool names_no_binding(const Token& t) {
  return t.is_keyword("true") || t.is_keyword("false") || t.is_keyword("self") ||
         t.is_keyword("Self") || t.is_keyword("crate") || t.is_keyword("super");
}

// All of `tokens` is one invisible group (a `$p:pat` fragment).
bool is_one_fragment(const TokenStream& tokens) {
  return !tokens.empty() && tokens.flat().front().is_group(Delimiter::None) &&
         tokens.flat().front().tree_size() == tokens.flat_size();
}

// The content of the invisible groups that make up all of `tokens`
// (`$p:pat`, forwarded once or more), or `tokens` itself.
TokenStream fragment_content(TokenStream tokens) {
  while (is_one_fragment(tokens)) tokens = tokens.group_content(0);
  return tokens;
}

// Fills the modelled parts of an identifier pattern, or leaves `Other`.
void classify(Pattern& pat, SpanId scope) {
  const TokenStream core = fragment_content(pat.tokens);
  if (is_one_fragment(pat.tokens)) pat.group = pat.tokens.flat().front();
  ParseInput p(core, scope);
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

Status parse_param_pattern(ParseInput& in, Pattern& pat) {
  const std::uint32_t start = in.position();
  // A pattern holds no top-level `:` or `,` (`::` in paths excepted).
  while (!in.at_end() && !at_single_colon(in) && !in.at_punct(',')) {
    if (!in.eat_puncts("::")) in.bump();
  }
  pat.tokens = in.since(start);
  if (pat.tokens.empty()) return in.error_expected("pattern");
  classify(pat, in.scope());
  return ok_status();
}

}  // namespace parse_detail

}  // namespace tfwrap

// ==========================================================================
// Function signatures, parameters and bodies:
//   signature = `const`? `async`? `unsafe`? (`extern` abi?)? `fn` ident generics
//               `(` params `)` (`->` type)? where?
//   param     = attrs (receiver | pattern `:` type | (pattern `:`)? `...`)
//   receiver  = (`&` lifetime? `mut`? | `mut`?) `self` (`:` type)?

namespace tfwrap {

using namespace parse_detail;

namespace {

bool at_receiver(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_punct('&', n)) {
    ++n;
    if (in.at_lifetime(n)) n += 2;
  }
  if (in.at_keyword("mut", n)) ++n;
  return in.at_keyword("self", n) && !in.at_puncts("::", n + 1);
}

Result<Receiver> parse_receiver(ParseInput& in, Attributes attrs, std::uint32_t start) {
  Receiver r;
  r.attrs = std::move(attrs);
  if (const Token* amp = in.eat_punct('&')) {
    r.ampersand = *amp;
    const std::uint32_t lifetime_start = in.position();
    if (in.at_lifetime()) TFW_CHECK(parse_lifetime(in));
    r.lifetime = in.since(lifetime_start);
  }
  if (const Token* m = in.eat_keyword("mut")) r.mut_kw = *m;
  TFW_TRY(self_kw, in.expect_keyword("self"));
  r.self_kw = *self_kw;
  if (at_single_colon(in)) {
    r.colon = *in.bump();
    TFW_TRY(ty, parse_type_with(in, AllowPlus::Yes));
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
  v.pattern = in.since(pattern_start);
  v.dots = *in.eat_puncts("...");
  v.tokens = in.since(start);
  if (const Token* comma = in.eat_punct(',')) v.comma = *comma;
  if (!in.at_end()) return in.error_unexpected();
  return v;
}

/// Whether a parameter list goes on after the parameter just parsed.
enum class ParamsLeft : unsigned char { More, None };

// One parameter, or the variadic tail (which ends the list).
Result<ParamsLeft> parse_param(ParseInput& in, Signature& sig) {
  const std::uint32_t start = in.position();
  TFW_TRY(attrs, parse_outer_attributes(in));
  const std::uint32_t pattern_start = in.position();
  if (in.at_puncts("...")) {
    TFW_TRY(v, parse_variadic(in, std::move(attrs), start, pattern_start));
    sig.variadic = std::move(v);
    return ParamsLeft::None;
  }
  // Built in its place in the list, which an error discards as a whole.
  if (at_receiver(in)) {
    TFW_TRY(r, parse_receiver(in, std::move(attrs), start));
    sig.params.emplace_back(std::move(r));
  } else {
    TypedParam& p = *sig.params.emplace_back().as_typed();
    p.attrs = std::move(attrs);
    TFW_CHECK(parse_param_pattern(in, p.pat));
    TFW_TRY(colon, in.expect_punct(':'));
    p.colon = *colon;
    if (in.at_puncts("...")) {
      TFW_TRY(v, parse_variadic(in, std::move(p.attrs), start, pattern_start));
      sig.params.pop_back();
      sig.variadic = std::move(v);
      return ParamsLeft::None;
    }
    TFW_TRY(ty, parse_type_with(in, AllowPlus::Yes));
    p.ty = std::move(ty);
    p.tokens = in.since(start);
  }
  FnParam& param = sig.params.back();
  if (const Token* comma = in.eat_punct(',')) param.comma = *comma;
  const ParamsLeft left = param.comma ? ParamsLeft::More : ParamsLeft::None;
  if (left == ParamsLeft::None && !in.at_end()) return in.error_expected("`,`");
  return left;
}

}  // namespace

namespace parse_detail {

bool at_fn_start(const ParseInput& in) {
  std::size_t n = after_qualifiers(in, {"const", "async", "unsafe"});
  if (in.at_keyword("extern", n)) {
    ++n;
    if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  }
  return in.at_keyword("fn", n);
}

Result<std::optional<Block>> parse_fn_body(ParseInput& in, Attributes& attrs) {
  auto look = in.lookahead();
  if (look.check(at_block(in), "curly braces")) {
    TFW_TRY(body, parse_block(in, attrs));
    return std::optional<Block>{std::move(body)};
  }
  if (!look.punct(";")) return look.error();
  in.bump();
  return std::optional<Block>{};
}

Status parse_signature(ParseInput& in, Signature& sig) {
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
  TFW_TRY(generics, parse_generics(in));
  sig.generics = std::move(generics);
  TFW_TRY(parens, in.expect_group(Delimiter::Parenthesis));
  sig.parens = *parens;
  ParseInput params = in.nested(parens);
  if (!params.at_end()) sig.params.reserve(4);
  while (!params.at_end()) {
    TFW_TRY(left, parse_param(params, sig));
    if (left == ParamsLeft::None) break;
  }
  const std::uint32_t output_start = in.position();
  if (const Token* arrow = in.eat_puncts("->")) {
    TFW_TRY(ty, parse_type_with(in, AllowPlus::Yes));
    sig.output = ReturnType{.arrow = *arrow, .ty = std::move(ty), .tokens = in.since(output_start)};
  }
  TFW_TRY(where, parse_where_clause(in));
  sig.generics.where_clause = std::move(where);
  return ok_status();
}

bool at_block(const ParseInput& in) {
  if (in.at_group(Delimiter::Brace)) return true;
  const Token* group = in.peek();
  if (!group || !group->is_group(Delimiter::None)) return false;
  const ParseInput inner = in.nested(group);
  return inner.at_group(Delimiter::Brace) && !inner.peek(1);
}

Result<Block> parse_block(ParseInput& in, Attributes& attrs) {
  const std::uint32_t start = in.position();
  if (in.at_group(Delimiter::None) && at_block(in)) {
    // `$body:block`: its inner attributes stay inside the fragment.
    const Token* group = in.bump();
    const Token brace = *in.nested(group).peek();
    return Block{.tree = in.since(start), .brace = brace, .inner_attrs_moved = false, .stmts = {}};
  }
  TFW_TRY(brace, in.expect_group(Delimiter::Brace));
  // Only an inner attribute (`#`, `!`, brackets: the three trees that
  // parse_inner_attributes looks for) at the top needs the statements:
  // without one, the body is copied as it came, unseen.
  const TokenStream top = in.stream().group_start(in.stream().index_of(brace), 3);
  const auto t = top.flat();
  if (!(t.size() >= 3 && t[0].is_punct('#') && t[1].is_punct('!') &&
        t[2].is_group(Delimiter::Bracket))) {
    return Block{.tree = in.since(start), .brace = *brace, .inner_attrs_moved = false, .stmts = {}};
  }
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  for (Attribute& a : inner) attrs.push_back(std::move(a));
  return Block{.tree = in.since(start),
               .brace = *brace,
               .inner_attrs_moved = true,
               .stmts = body.take_rest()};
}

}  // namespace parse_detail

}  // namespace tfwrap

// ==========================================================================
// `impl` blocks:
//   impl   = `const`? `default`? `unsafe`? `impl` generics (`const`? `!`? path `for`)? type
//            where? `{` inner-attrs member* `}`
//   member = attrs vis `default`? (fn | const | type | macro)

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

}  // namespace

Result<ImplMember> parse_impl_member_at(ParseInput& in) {
  TFW_CHECK(in.check_depth());
  const std::uint32_t start = in.position();
  // An associated item forwarded whole (`$i:item`).
  TFW_TRY(raw, parse_forwarded<ImplRaw>(in, parse_members_to_end));
  if (raw) return ImplMember{std::move(*raw)};
  TFW_TRY(head, parse_item_head(in));
  std::optional<Token> default_kw;
  if (at_member_default(in)) default_kw = *in.bump();
  auto look = in.lookahead();
  if (look.check(at_fn_start(in), "`fn`")) {
    ImplFn fn{.attrs = std::move(head.attrs), .vis = std::move(head.vis),
              .default_kw = default_kw, .sig = {}, .body = {}};
    TFW_CHECK(parse_signature(in, fn.sig));
    TFW_TRY(body, parse_fn_body(in, fn.attrs));
    // A method without a body has no structured kind.
    if (!body) return ImplMember{ImplRaw{.tokens = in.since(start), .fragment = {}}};
    fn.body = std::move(*body);
    return ImplMember{std::move(fn)};
  }
  ImplOther other{.kind = ImplOther::Kind::Const, .attrs = std::move(head.attrs), .rest = {}};
  if (look.keyword("const")) {
    TFW_CHECK(parse_const_rest(in));
  } else if (look.keyword("type")) {
    other.kind = ImplOther::Kind::Type;
    TFW_CHECK(parse_type_alias_rest(in));
  } else if (look.check(at_macro_invocation(in), "macro invocation") && !default_kw) {
    // `default` never goes with a macro; the error still offers one.
    other.kind = ImplOther::Kind::Macro;
    TFW_CHECK(parse_macro_invocation(in));
  } else {
    return look.error();
  }
  other.rest = in.since(head.after_attrs);
  return ImplMember{std::move(other)};
}

Result<std::vector<ImplMember>> parse_detail::parse_members_to_end(ParseInput& in) {
  return parse_all<ImplMember>(in, parse_impl_member_at);
}

namespace {

// The trait part `!Trait for` / `Trait for`, if the block has one. The
// trait path is told from the self type only by the `for` after it.
Result<std::optional<ImplTraitPart>> parse_trait_part(ParseInput& in) {
  ImplTraitPart part;
  if (in.at_punct('!') && !in.at_group(Delimiter::Brace, 1)) {
    part.bang = *in.bump();
  } else {
    const std::uint32_t start = in.position();
    TFW_CHECK(parse_type_with(in, AllowPlus::Yes));
    if (!in.at_keyword("for")) {
      in.reset(start);
      return std::optional<ImplTraitPart>{};
    }
    in.reset(start);
  }
  // A trait is a plain path: `impl <T as Tr>::A for S` names a type there.
  if (in.at_punct('<')) return in.error_expected("trait path");
  const ParseInput::ElisionRecord record(in, &part.elided);
  TFW_TRY(path, parse_path(in));
  part.path = std::move(path);
  TFW_TRY(for_kw, in.expect_keyword("for"));
  part.for_kw = *for_kw;
  return std::optional<ImplTraitPart>{std::move(part)};
}

}  // namespace

namespace parse_detail {

bool at_impl_start(const ParseInput& in) {
  return in.at_keyword("impl", after_qualifiers(in, {"const", "default", "unsafe"}));
}

Result<Item> parse_impl(ParseInput& in, Attributes attrs, std::uint32_t item_start) {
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
    TFW_TRY(generics, parse_generics(in));
    impl.generics = std::move(generics);
  }
  if (in.at_keyword("const") && !in.at_group(Delimiter::Brace, 1)) {
    const_impl = true;
    in.bump();
  }
  TFW_TRY(trait_part, parse_trait_part(in));
  impl.trait_part = std::move(trait_part);
  {
    const ParseInput::ElisionRecord record(in, &impl.self_ty_elided);
    TFW_TRY(self_ty, parse_type_with(in, AllowPlus::Yes));
    impl.self_ty = std::move(self_ty);
  }
  TFW_TRY(where, parse_where_clause(in));
  impl.generics.where_clause = std::move(where);
  TFW_TRY(brace, in.expect_group(Delimiter::Brace));
  impl.brace = *brace;
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  for (Attribute& a : inner) impl.attrs.push_back(std::move(a));
  TFW_TRY(members, parse_members_to_end(body));
  impl.items = std::move(members);
  if (const_impl) return Item{RawItem{.tokens = in.since(item_start), .fragment = {}}};
  return Item{std::move(impl)};
}

}  // namespace parse_detail

}  // namespace tfwrap

