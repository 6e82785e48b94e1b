// The item grammar: attributes, parameter patterns, function signatures and
// bodies, impl blocks, modules, the other item kinds and the entry points.
// One translation unit for the whole layer keeps the core's build small; each
// grammar area is a section below.
#include "syntax/group_source.hpp"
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
  if (in.at_end()) {
    attr.form = AttrForm::Path;
    return ok_status();
  }
  if (const Token* t = in.peek(); t->is_group() && t->delimiter != Delimiter::None) {
    const std::uint32_t start = in.position();
    in.bump();
    attr.form = AttrForm::List;
    attr.list = in.since(start);
    return in.expect_end();
  }
  if (at_single_eq(in)) {
    in.bump();
    if (in.at_end()) return in.error_expected("expression");
    attr.form = AttrForm::NameValue;
    attr.value = in.take_rest();
    return ok_status();
  }
  return in.error_expected_one_of({"`=`", "parentheses", "`]`"});
}

Result<Attribute> parse_attribute(ParseInput& in, AttrStyle style) {
  Attribute attr;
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
  TFW_CHECK(parse_meta(meta, attr));
  return attr;
}

}  // namespace

Result<Attributes> parse_outer_attributes(ParseInput& in) {
  Attributes attrs;
  while (in.at_punct('#')) {
    if (in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
      return Error::at(in.peek()->span, "an inner attribute is not permitted in this context");
    }
    TFW_TRY(attr, parse_attribute(in, AttrStyle::Outer));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

Result<Attributes> parse_inner_attributes(ParseInput& in) {
  Attributes attrs;
  while (in.at_punct('#') && in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
    TFW_TRY(attr, parse_attribute(in, AttrStyle::Inner));
    attrs.push_back(std::move(attr));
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
  v.dots = *in.bump();
  in.bump();
  in.bump();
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
  FnParam param;
  if (at_receiver(in)) {
    TFW_TRY(r, parse_receiver(in, std::move(attrs), start));
    param.param = std::move(r);
  } else {
    TypedParam p;
    p.attrs = std::move(attrs);
    TFW_TRY(pat, parse_param_pattern(in));
    p.pat = std::move(pat);
    TFW_TRY(colon, in.expect_punct(':'));
    p.colon = *colon;
    if (in.at_puncts("...")) {
      TFW_TRY(v, parse_variadic(in, std::move(p.attrs), start, pattern_start));
      sig.variadic = std::move(v);
      return ParamsLeft::None;
    }
    TFW_TRY(ty, parse_type_with(in, AllowPlus::Yes));
    p.ty = std::move(ty);
    p.tokens = in.since(start);
    param.param = std::move(p);
  }
  if (const Token* comma = in.eat_punct(',')) param.comma = *comma;
  const ParamsLeft left = param.comma ? ParamsLeft::More : ParamsLeft::None;
  sig.params.push_back(std::move(param));
  if (left == ParamsLeft::None && !in.at_end()) return in.error_expected("`,`");
  return left;
}

}  // namespace

namespace parse_detail {

bool at_fn_start(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_keyword("const", n)) ++n;
  if (in.at_keyword("async", n)) ++n;
  if (in.at_keyword("unsafe", n)) ++n;
  if (in.at_keyword("extern", n)) {
    ++n;
    if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  }
  return in.at_keyword("fn", n);
}

Result<std::optional<Block>> parse_fn_body(ParseInput& in, Attributes& attrs) {
  if (at_block(in)) {
    TFW_TRY(body, parse_block(in, attrs));
    return std::optional<Block>{std::move(body)};
  }
  if (in.eat_punct(';')) return std::optional<Block>{};
  return in.error_expected_one_of({"curly braces", "`;`"});
}

Result<Signature> parse_signature(ParseInput& in) {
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
  TFW_TRY(generics, parse_generics(in));
  sig.generics = std::move(generics);
  TFW_TRY(parens, in.expect_group(Delimiter::Parenthesis));
  sig.parens = *parens;
  ParseInput params = in.nested(parens);
  while (!params.at_end()) {
    TFW_TRY(left, parse_param(params, sig));
    if (left == ParamsLeft::None) break;
  }
  if (in.at_puncts("->")) {
    const std::uint32_t start = in.position();
    const Token* arrow = in.bump();
    in.bump();
    TFW_TRY(ty, parse_type_with(in, AllowPlus::Yes));
    sig.output = ReturnType{.arrow = *arrow, .ty = std::move(ty), .tokens = in.since(start)};
  }
  TFW_TRY(where, parse_where_clause(in));
  sig.generics.where_clause = std::move(where);
  return sig;
}

bool at_block(const ParseInput& in) {
  if (in.at_group(Delimiter::Brace)) return true;
  const Token* group = in.peek();
  if (!group || !group->is_group(Delimiter::None)) return false;
  const ParseInput inner = in.nested(group);
  return inner.at_group(Delimiter::Brace) && !inner.peek(1);
}

Result<Block> parse_block(ParseInput& in, Attributes& attrs) {
  if (in.at_group(Delimiter::None) && at_block(in)) {
    // `$body:block`: its inner attributes stay inside the fragment.
    const Token* group = in.bump();
    const ParseInput fragment = in.nested(group);
    const Token* brace = fragment.peek();
    return Block{.brace = *brace, .stmts = fragment.nested(brace).take_rest(), .group = *group};
  }
  TFW_TRY(brace, in.expect_group(Delimiter::Brace));
  if (GroupSource* source = in.stream().source(); source && brace->lazy) {
    // Only an inner attribute (`#`, `!`, brackets) at the top needs the
    // statements: without one, the body is copied by origin unseen.
    const ParseInput start(source->prefix(*brace, 3), brace->close_span);
    if (!(start.at_punct('#') && start.at_punct('!', 1) && start.at_group(Delimiter::Bracket, 2))) {
      return Block{.brace = *brace, .stmts = {}, .group = std::nullopt, .unfetched = source};
    }
  }
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  for (Attribute& a : inner) attrs.push_back(std::move(a));
  return Block{.brace = *brace, .stmts = body.take_rest(), .group = std::nullopt};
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
  if (at_forwarded(in)) {
    TFW_TRY(raw, parse_forwarded<ImplRaw>(in, parse_members_to_end));
    return ImplMember{std::move(raw)};
  }
  TFW_TRY(attrs, parse_outer_attributes(in));
  const std::uint32_t after_attrs = in.position();
  TFW_TRY(vis, parse_visibility(in));
  std::optional<Token> default_kw;
  if (at_member_default(in)) default_kw = *in.bump();
  if (at_fn_start(in)) {
    TFW_TRY(sig, parse_signature(in));
    TFW_TRY(body, parse_fn_body(in, attrs));
    // A method without a body has no structured kind.
    if (!body) return ImplMember{ImplRaw{.tokens = in.since(start), .fragment = {}}};
    return ImplMember{ImplFn{.attrs = std::move(attrs), .vis = std::move(vis),
                             .default_kw = default_kw, .sig = std::move(sig),
                             .body = std::move(*body)}};
  }
  ImplOther other{.kind = ImplOther::Kind::Const, .attrs = std::move(attrs), .rest = {}};
  if (in.at_keyword("const")) {
    TFW_CHECK(parse_const_rest(in));
  } else if (in.at_keyword("type")) {
    other.kind = ImplOther::Kind::Type;
    TFW_CHECK(parse_type_alias_rest(in));
  } else if (!default_kw && at_macro_invocation(in)) {
    other.kind = ImplOther::Kind::Macro;
    TFW_CHECK(parse_macro_invocation(in));
  } else {
    return in.error_expected_one_of({"`fn`", "`const`", "`type`", "macro invocation"});
  }
  other.rest = in.since(after_attrs);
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
  TFW_TRY(path, parse_path(in));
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
  return in.at_keyword("impl", n);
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
  TFW_TRY(self_ty, parse_type_with(in, AllowPlus::Yes));
  impl.self_ty = std::move(self_ty);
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

// ==========================================================================
// Items and the parser's entry points:
//   item = attrs vis (fn | impl | mod | const | static | struct | enum | union | trait
//          | type | use | extern crate | extern block | macro invocation)
// Items the macros never rewrite are delimited exactly and kept as written
// (OtherItem); forms the tree has no kind for become raw items (see
// docs/syntax.md).

namespace tfwrap {

using namespace parse_detail;

namespace {

Status expect_semi(ParseInput& in) {
  TFW_CHECK(in.expect_punct(';'));
  return ok_status();
}

Status parse_where(ParseInput& in) {
  TFW_CHECK(parse_where_clause(in));
  return ok_status();
}

Status parse_name(ParseInput& in) {
  TFW_CHECK(in.expect_ident());
  return ok_status();
}

// `static mut NAME: Type = expr;`
Status parse_static_rest(ParseInput& in) {
  in.bump();
  in.eat_keyword("mut");
  TFW_CHECK(parse_name(in));
  TFW_CHECK(in.expect_punct(':'));
  TFW_CHECK(parse_type_with(in, AllowPlus::Yes));
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(skip_expression(in));
  }
  return expect_semi(in);
}

// `struct S<G> where ...;`, `struct S<G>(...) where ...;`, `struct S<G> where ... {...}`
Status parse_struct_rest(ParseInput& in) {
  in.bump();
  TFW_CHECK(parse_name(in));
  TFW_CHECK(parse_generics(in));
  if (in.at_group(Delimiter::Parenthesis)) {
    in.bump();
    TFW_CHECK(parse_where(in));
    return expect_semi(in);
  }
  TFW_CHECK(parse_where(in));
  if (in.at_group(Delimiter::Brace)) {
    in.bump();
    return ok_status();
  }
  if (in.eat_punct(';')) return ok_status();
  return in.error_expected_one_of({"`;`", "curly braces", "parentheses"});
}

// `enum E<G> where ... {...}` and `union U<G> where ... {...}`
Status parse_braced_rest(ParseInput& in) {
  in.bump();
  TFW_CHECK(parse_name(in));
  TFW_CHECK(parse_generics(in));
  TFW_CHECK(parse_where(in));
  TFW_CHECK(in.expect_group(Delimiter::Brace));
  return ok_status();
}

bool at_trait_start(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_keyword("const", n)) ++n;
  if (in.at_keyword("unsafe", n)) ++n;
  if (in.at_keyword("auto", n)) ++n;
  return in.at_keyword("trait", n);
}

// `const unsafe auto trait T<G>: Bounds where ... {...}` or the alias
// `trait T<G> = Bounds where ...;`. Reports which of the two it was.
Result<OtherKind> parse_trait_rest(ParseInput& in) {
  in.eat_keyword("const");
  in.eat_keyword("unsafe");
  in.eat_keyword("auto");
  in.bump();
  TFW_CHECK(parse_name(in));
  TFW_CHECK(parse_generics(in));
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
    TFW_CHECK(parse_where(in));
    TFW_CHECK(expect_semi(in));
    return OtherKind::TraitAlias;
  }
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
  }
  TFW_CHECK(parse_where(in));
  TFW_CHECK(in.expect_group(Delimiter::Brace));
  return OtherKind::Trait;
}

// use tree: `::`? (ident `::`)* (ident (`as` name)? | `*` | `{` trees `}`)
Status parse_use_tree(ParseInput& in) {
  TFW_CHECK(in.check_depth());
  if (in.at_puncts("::")) {
    in.bump();
    in.bump();
  }
  for (;;) {
    if (in.eat_punct('*')) return ok_status();
    if (const Token* t = in.peek(); t && t->is_group(Delimiter::Brace)) {
      ParseInput trees = in.nested(in.bump());
      while (!trees.at_end()) {
        TFW_CHECK(parse_use_tree(trees));
        if (!trees.eat_punct(',')) break;
      }
      return trees.expect_end();
    }
    TFW_CHECK(in.expect_ident());
    if (in.at_puncts("::")) {
      in.bump();
      in.bump();
      continue;
    }
    if (in.eat_keyword("as")) TFW_CHECK(in.expect_ident());
    return ok_status();
  }
}

// `extern crate name as alias;`
Status parse_extern_crate_rest(ParseInput& in) {
  in.bump();
  in.bump();
  TFW_CHECK(parse_name(in));
  if (in.eat_keyword("as")) TFW_CHECK(parse_name(in));
  return expect_semi(in);
}

bool at_foreign_mod(const ParseInput& in) {
  std::size_t n = in.at_keyword("unsafe") ? 1 : 0;
  if (!in.at_keyword("extern", n)) return false;
  ++n;
  if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  return in.at_group(Delimiter::Brace, n);
}

// `unsafe extern "abi" { ... }`
Status parse_foreign_mod_rest(ParseInput& in) {
  in.eat_keyword("unsafe");
  in.bump();
  if (const Token* abi = in.peek(); abi && abi->is_literal()) TFW_CHECK(in.expect_string_literal());
  TFW_CHECK(in.expect_group(Delimiter::Brace));
  return ok_status();
}

// `macro name(...) {...}` / `macro name {...}` (declarative macros 2.0).
bool at_macro_2_0(const ParseInput& in) { return in.at_keyword("macro") && in.at_ident(1); }

Status parse_macro_2_0_rest(ParseInput& in) {
  in.bump();
  in.bump();
  if (in.at_group(Delimiter::Parenthesis)) in.bump();
  TFW_CHECK(in.expect_group(Delimiter::Brace));
  return ok_status();
}

Result<ModItem> parse_mod_rest(ParseInput& in, Attributes attrs, Visibility vis) {
  ModItem m;
  m.attrs = std::move(attrs);
  m.vis = std::move(vis);
  if (const Token* t = in.eat_keyword("unsafe")) m.unsafe_kw = *t;
  TFW_TRY(mod_kw, in.expect_keyword("mod"));
  m.mod_kw = *mod_kw;
  TFW_TRY(name, in.expect_ident());
  m.name = *name;
  if (const Token* semi = in.eat_punct(';')) {
    m.semi = *semi;
    return m;
  }
  if (!in.at_group(Delimiter::Brace)) return in.error_expected_one_of({"`;`", "curly braces"});
  const Token* brace = in.bump();
  m.brace = *brace;
  ParseInput body = in.nested(brace);
  TFW_TRY(inner, parse_inner_attributes(body));
  for (Attribute& a : inner) m.attrs.push_back(std::move(a));
  TFW_TRY(items, parse_items_to_end(body));
  m.items = std::move(items);
  return m;
}

bool at_mod_start(const ParseInput& in) {
  return in.at_keyword("mod") || (in.at_keyword("unsafe") && in.at_keyword("mod", 1));
}

// Everything after the attributes and visibility of a non-rewritable item.
// Returns nullopt when the input starts no such item.
Result<std::optional<OtherKind>> parse_other_rest(ParseInput& in) {
  using Kind = std::optional<OtherKind>;
  if (in.at_keyword("extern") && in.at_keyword("crate", 1)) {
    TFW_CHECK(parse_extern_crate_rest(in));
    return Kind{OtherKind::ExternCrate};
  }
  if (at_foreign_mod(in)) {
    TFW_CHECK(parse_foreign_mod_rest(in));
    return Kind{OtherKind::ForeignMod};
  }
  if (in.at_keyword("use")) {
    in.bump();
    TFW_CHECK(parse_use_tree(in));
    TFW_CHECK(expect_semi(in));
    return Kind{OtherKind::Use};
  }
  if (in.at_keyword("static")) {
    TFW_CHECK(parse_static_rest(in));
    return Kind{OtherKind::Static};
  }
  if (at_trait_start(in)) {
    TFW_TRY(kind, parse_trait_rest(in));
    return Kind{kind};
  }
  if (in.at_keyword("const")) {
    TFW_CHECK(parse_const_rest(in));
    return Kind{OtherKind::Const};
  }
  if (in.at_keyword("struct")) {
    TFW_CHECK(parse_struct_rest(in));
    return Kind{OtherKind::Struct};
  }
  if (in.at_keyword("enum")) {
    TFW_CHECK(parse_braced_rest(in));
    return Kind{OtherKind::Enum};
  }
  if (in.at_keyword("union") && in.at_ident(1)) {
    TFW_CHECK(parse_braced_rest(in));
    return Kind{OtherKind::Union};
  }
  if (in.at_keyword("type")) {
    TFW_CHECK(parse_type_alias_rest(in));
    return Kind{OtherKind::TypeAlias};
  }
  if (at_macro_invocation(in)) {
    TFW_CHECK(parse_macro_invocation(in));
    return Kind{OtherKind::Macro};
  }
  return Kind{};
}

}  // namespace

namespace parse_detail {

Status parse_const_rest(ParseInput& in) {
  in.bump();
  if (is_underscore(in.peek())) {
    in.bump();
  } else {
    TFW_CHECK(parse_name(in));
  }
  TFW_CHECK(parse_generics(in));
  TFW_CHECK(in.expect_punct(':'));
  TFW_CHECK(parse_type_with(in, AllowPlus::Yes));
  if (at_single_eq(in)) {
    in.bump();
    // The expression runs to the `;`, a trailing where clause included.
    TFW_CHECK(skip_expression(in));
  } else {
    TFW_CHECK(parse_where(in));
  }
  return expect_semi(in);
}

Status parse_type_alias_rest(ParseInput& in) {
  in.bump();
  TFW_CHECK(parse_name(in));
  TFW_CHECK(parse_generics(in));
  if (at_single_colon(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
  }
  TFW_CHECK(parse_where(in));
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_type_with(in, AllowPlus::Yes));
    TFW_CHECK(parse_where(in));
  }
  return expect_semi(in);
}

bool at_macro_invocation(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_puncts("::")) n += 2;
  for (;;) {
    if (!in.at_ident(n)) return false;
    ++n;
    if (!in.at_puncts("::", n)) break;
    n += 2;
  }
  if (!in.at_punct('!', n)) return false;
  const Token* after = in.peek(n + 1);
  return after && ((after->is_group() && after->delimiter != Delimiter::None) ||
                   (after->is_ident() && in.at_keyword("macro_rules", n - 1)));
}

Status parse_macro_invocation(ParseInput& in) {
  TFW_TRY(path, parse_path_styled(in, PathStyle::Mod));
  TFW_CHECK(in.expect_punct('!'));
  const bool macro_rules = path.segments.size() == 1 && !path.leading_colon &&
                           path.segments[0].ident.is_keyword("macro_rules");
  if (macro_rules) TFW_CHECK(in.expect_ident());
  const Token* group = in.peek();
  if (!group || !group->is_group() || group->delimiter == Delimiter::None) {
    return in.error_expected_one_of({"parentheses", "square brackets", "curly braces"});
  }
  in.bump();
  if (group->delimiter != Delimiter::Brace) return expect_semi(in);
  return ok_status();
}

bool at_visibility_fragment(const ParseInput& in) {
  if (!in.at_group(Delimiter::None)) return false;
  // Only by its shape, so that looking ahead costs no parse: empty, `pub`,
  // `pub(...)`, or a fragment forwarded again. parse_visibility checks the rest.
  ParseInput inner = in.nested(in.peek());
  while (inner.at_group(Delimiter::None) && !inner.peek(1)) inner = inner.nested(inner.peek());
  if (inner.at_end()) return true;
  if (!inner.at_keyword("pub")) return false;
  const std::size_t after = inner.at_group(Delimiter::Parenthesis, 1) ? 2 : 1;
  return inner.peek(after) == nullptr;
}

}  // namespace parse_detail

Result<Visibility> parse_visibility(ParseInput& in) {
  Visibility vis;
  const std::uint32_t start = in.position();
  if (at_visibility_fragment(in)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(inner.check_depth());
    TFW_TRY(inside, parse_visibility(inner));
    TFW_CHECK(inner.expect_end());
    vis.kind = inside.kind;
    vis.tokens = in.since(start);
    return vis;
  }
  if (!in.eat_keyword("pub")) return vis;
  vis.kind = Visibility::Kind::Public;
  if (const Token* group = in.peek(); group && group->is_group(Delimiter::Parenthesis)) {
    ParseInput inner = in.nested(group);
    const bool keyword = (inner.at_keyword("crate") || inner.at_keyword("self") ||
                          inner.at_keyword("super")) &&
                         inner.peek(1) == nullptr;
    if (keyword) {
      in.bump();
      vis.kind = Visibility::Kind::Restricted;
    } else if (inner.eat_keyword("in")) {
      TFW_CHECK(parse_path_styled(inner, PathStyle::Mod));
      TFW_CHECK(inner.expect_end());
      in.bump();
      vis.kind = Visibility::Kind::Restricted;
    }
  }
  vis.tokens = in.since(start);
  return vis;
}

Result<Item> parse_item_at(ParseInput& in) {
  TFW_CHECK(in.check_depth());
  const std::uint32_t start = in.position();
  // An item handed over inside an invisible group (from a macro's `$i:item`).
  if (at_forwarded(in)) {
    TFW_TRY(raw, parse_forwarded<RawItem>(in, parse_items_to_end));
    return Item{std::move(raw)};
  }
  TFW_TRY(attrs, parse_outer_attributes(in));
  const std::uint32_t after_attrs = in.position();
  TFW_TRY(vis, parse_visibility(in));
  if (at_mod_start(in)) {
    TFW_TRY(m, parse_mod_rest(in, std::move(attrs), std::move(vis)));
    return Item{std::move(m)};
  }
  if (at_impl_start(in)) {
    if (vis.kind != Visibility::Kind::Inherited) {
      return Error::at(vis.tokens.flat().front().span, "visibility is not permitted on an `impl`");
    }
    return parse_impl(in, std::move(attrs), start);
  }
  if (at_fn_start(in)) {
    TFW_TRY(sig, parse_signature(in));
    TFW_TRY(body, parse_fn_body(in, attrs));
    // A free function without a body has no structured kind.
    if (!body) return Item{RawItem{.tokens = in.since(start), .fragment = {}}};
    return Item{FnItem{.attrs = std::move(attrs), .vis = std::move(vis), .sig = std::move(sig),
                       .body = std::move(*body)}};
  }
  if (at_macro_2_0(in)) {
    TFW_CHECK(parse_macro_2_0_rest(in));
    return Item{RawItem{.tokens = in.since(start), .fragment = {}}};
  }
  TFW_TRY(kind, parse_other_rest(in));
  if (kind) {
    return Item{OtherItem{.kind = *kind, .attrs = std::move(attrs), .rest = in.since(after_attrs)}};
  }
  return in.error_expected_one_of({"`fn`", "`impl`", "`mod`", "`struct`", "`enum`", "`union`",
                                   "`trait`", "`type`", "`const`", "`static`", "`use`", "`extern`",
                                   "macro invocation"});
}

Result<std::vector<Item>> parse_detail::parse_items_to_end(ParseInput& in) {
  return parse_all<Item>(in, parse_item_at);
}

Result<Item> parse_item(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  TFW_TRY(item, parse_item_at(in));
  TFW_CHECK(in.expect_end());
  return item;
}

Result<ModItem> parse_mod_item(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  TFW_TRY(attrs, parse_outer_attributes(in));
  TFW_TRY(vis, parse_visibility(in));
  const std::uint32_t keyword = in.position();
  in.eat_keyword("unsafe");
  if (!in.at_keyword("mod")) return in.error_expected("`mod`");
  in.reset(keyword);
  TFW_TRY(m, parse_mod_rest(in, std::move(attrs), std::move(vis)));
  TFW_CHECK(in.expect_end());
  return m;
}

Result<File> parse_file(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  File file;
  TFW_TRY(attrs, parse_inner_attributes(in));
  file.attrs = std::move(attrs);
  TFW_TRY(items, parse_items_to_end(in));
  file.items = std::move(items);
  return file;
}

Result<std::vector<ImplMember>> parse_impl_members(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  return parse_members_to_end(in);
}

Result<Token> parse_string_literal_only(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  // A literal forwarded by `macro_rules!` (`$f:literal`, `$f:expr`) arrives
  // in an invisible group; the group is transparent, the literal is kept.
  if (const std::optional<Token> lit = in.peek_string_in_fragment()) {
    in.bump();
    TFW_CHECK(in.expect_end());
    return *lit;
  }
  TFW_TRY(lit, in.expect_string_literal());
  TFW_CHECK(in.expect_end());
  return *lit;
}

}  // namespace tfwrap
