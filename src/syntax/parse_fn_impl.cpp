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
  TFW_CHECK(parse_path_into(in, PathStyle::Mod, attr.path));
  auto look = in.lookahead();
  if (look.check(at_single_eq(in), "`=`")) {
    in.bump();
    if (in.at_end()) return in.fail_expected("expression");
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
  return look.fail();
}

// Into `attr`, a new entry of the caller's list (an error discards the list).
Status parse_attribute(ParseInput& in, AttrStyle style, Attribute& attr) {
  attr.style = style;
  TFW_CHECK(in.expect_punct('#', attr.pound));
  if (style == AttrStyle::Inner) {
    TFW_TAKE(bang, in.expect_punct('!'));
    keep(attr.bang, bang);
  }
  const std::uint32_t start = in.position();
  TFW_TAKE(brackets, in.expect_group(Delimiter::Bracket));
  attr.brackets = in.since(start);
  ParseInput meta = in.nested(brackets);
  return parse_meta(meta, attr);
}

}  // namespace

namespace parse_detail {

Status append_outer_attributes(ParseInput& in, Attributes& attrs) {
  // Room for the usual few (a doc comment, `#[inline]`, an `allow`) and the
  // body's inner attributes, which join them.
  if (in.at_punct('#')) attrs.reserve(4);
  while (in.at_punct('#')) {
    if (in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
      return fail_at(in.peek()->span, "an inner attribute is not permitted in this context");
    }
    TFW_CHECK(parse_attribute(in, AttrStyle::Outer, attrs.emplace_back()));
  }
  return ok_status();
}

Status skip_outer_attributes(ParseInput& in) {
  Attributes attrs;
  return append_outer_attributes(in, attrs);
}

Status append_inner_attributes(ParseInput& in, Attributes& attrs) {
  while (in.at_punct('#') && in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
    TFW_CHECK(parse_attribute(in, AttrStyle::Inner, attrs.emplace_back()));
  }
  return ok_status();
}

}  // namespace parse_detail

Result<Attributes> parse_outer_attributes(ParseInput& in) {
  Attributes attrs;
  TFW_CHECK(append_outer_attributes(in, attrs));
  return attrs;
}

Result<Attributes> parse_inner_attributes(ParseInput& in) {
  Attributes attrs;
  TFW_CHECK(append_inner_attributes(in, attrs));
  return attrs;
}

}  // namespace tfwrap

// ==========================================================================
// Parameter patterns. Identifier patterns (`ref mut x @ sub`) and `_` are
// modelled; every other pattern is delimited and kept whole.

namespace tfwrap {

using namespace parse_detail;

namespace {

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
  if (is_one_fragment(pat.tokens)) keep(pat.group, pat.tokens.flat().data());
  ParseInput p(fragment_content(pat.tokens), scope);
  const Token* first = p.peek();
  if (is_underscore(first) && p.peek(1) == nullptr) {
    pat.kind = Pattern::Kind::Wild;
    pat.ident = *first;
    return;
  }
  const Token* ref_kw = p.eat_keyword("ref");
  const Token* mut_kw = p.eat_keyword("mut");
  const Token* name = p.peek();
  if (!name || !name->is_ident() || is_underscore(name)) return;
  // Paths and literals, never a binding, and the pattern keywords.
  static constexpr std::string_view kNoBinding[] = {"true",  "false", "self", "Self", "crate",
                                                    "super", "ref",   "mut",  "box"};
  if (is_keyword_in(name, kNoBinding)) return;
  p.bump();
  const std::uint32_t sub_start = p.position();
  if (p.at_punct('@') && p.peek(1) != nullptr) {
    p.take_rest();
  } else if (!p.at_end()) {
    return;
  }
  pat.kind = Pattern::Kind::Ident;
  keep(pat.ref_kw, ref_kw);
  keep(pat.mut_kw, mut_kw);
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
  if (pat.tokens.empty()) return in.fail_expected("pattern");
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

// Into `r`, which holds the receiver's attributes.
Status parse_receiver(ParseInput& in, Receiver& r, std::uint32_t start) {
  if (const Token* amp = in.eat_punct('&')) {
    keep(r.ampersand, amp);
    const std::uint32_t lifetime_start = in.position();
    if (in.at_lifetime()) TFW_CHECK(parse_lifetime(in));
    r.lifetime = in.since(lifetime_start);
  }
  keep(r.mut_kw, in.eat_keyword("mut"));
  TFW_CHECK(in.expect_keyword("self", r.self_kw));
  if (at_single_colon(in)) {
    keep(r.colon, in.bump());
    TFW_CHECK(parse_type_into(in, AllowPlus::Yes, r.ty.emplace()));
  }
  r.tokens = in.since(start);
  return ok_status();
}

// `...` with its attributes (taken from `attrs`) and optional `name:`
// (already consumed from `start`), into `v`; it must close the list.
Status parse_variadic(ParseInput& in, Attributes& attrs, std::uint32_t start,
                      std::uint32_t pattern_start, Variadic& v) {
  v.attrs = std::move(attrs);
  v.pattern = in.since(pattern_start);
  v.dots = *in.eat_puncts("...");
  v.tokens = in.since(start);
  keep(v.comma, in.eat_punct(','));
  if (!in.at_end()) return in.fail_unexpected();
  return ok_status();
}

/// Whether a parameter list goes on after the parameter just parsed.
enum class ParamsLeft : unsigned char { More, None };

// One parameter, or the variadic tail (which ends the list).
Result<ParamsLeft> parse_param(ParseInput& in, Signature& sig) {
  const std::uint32_t start = in.position();
  Attributes attrs;
  TFW_CHECK(append_outer_attributes(in, attrs));
  const std::uint32_t pattern_start = in.position();
  if (in.at_puncts("...")) {
    TFW_CHECK(parse_variadic(in, attrs, start, pattern_start, sig.variadic.emplace()));
    return ParamsLeft::None;
  }
  // Built in its place in the list, which an error discards as a whole.
  if (at_receiver(in)) {
    Receiver& r = *add_node(sig.params, FnParam::Kind::Receiver).as_receiver();
    r.attrs = std::move(attrs);
    TFW_CHECK(parse_receiver(in, r, start));
  } else {
    TypedParam& p = *add_node(sig.params, FnParam::Kind::Typed).as_typed();
    p.attrs = std::move(attrs);
    TFW_CHECK(parse_param_pattern(in, p.pat));
    TFW_CHECK(in.expect_punct(':', p.colon));
    if (in.at_puncts("...")) {
      TFW_CHECK(parse_variadic(in, p.attrs, start, pattern_start, sig.variadic.emplace()));
      sig.params.pop_back();
      return ParamsLeft::None;
    }
    TFW_CHECK(parse_type_into(in, AllowPlus::Yes, p.ty));
    p.tokens = in.since(start);
  }
  FnParam& param = sig.params.back();
  keep(param.comma, in.eat_punct(','));
  const ParamsLeft left = param.comma ? ParamsLeft::More : ParamsLeft::None;
  if (left == ParamsLeft::None && !in.at_end()) return in.fail_expected("`,`");
  return left;
}

}  // namespace

namespace parse_detail {

bool at_fn_start(const ParseInput& in) {
  static constexpr std::string_view kQualifiers[] = {"const", "async", "unsafe"};
  std::size_t n = after_qualifiers(in, kQualifiers);
  if (in.at_keyword("extern", n)) {
    ++n;
    if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  }
  return in.at_keyword("fn", n);
}

Result<bool> parse_fn_body(ParseInput& in, Attributes& attrs, Block& body) {
  auto look = in.lookahead();
  if (look.check(at_block(in), "curly braces")) {
    TFW_CHECK(parse_block(in, attrs, body));
    return true;
  }
  if (!look.punct(";")) return look.fail();
  in.bump();
  return false;
}

Status parse_signature(ParseInput& in, Signature& sig) {
  keep(sig.const_kw, in.eat_keyword("const"));
  keep(sig.async_kw, in.eat_keyword("async"));
  keep(sig.unsafe_kw, in.eat_keyword("unsafe"));
  if (const Token* t = in.eat_keyword("extern")) {
    Abi& abi = sig.abi.emplace();
    abi.extern_kw = *t;
    if (const Token* lit = in.peek(); lit && lit->is_literal()) {
      TFW_TAKE(name, in.expect_string_literal());
      keep(abi.name, name);
    }
  }
  TFW_CHECK(in.expect_keyword("fn", sig.fn_kw));
  TFW_CHECK(in.expect_ident(sig.name));
  TFW_CHECK(parse_generics(in, sig.generics));
  TFW_TAKE(parens, in.expect_group(Delimiter::Parenthesis));
  sig.parens = *parens;
  ParseInput params = in.nested(parens);
  if (!params.at_end()) sig.params.reserve(4);
  while (!params.at_end()) {
    TFW_TAKE(left, parse_param(params, sig));
    if (left == ParamsLeft::None) break;
  }
  const std::uint32_t output_start = in.position();
  if (const Token* arrow = in.eat_puncts("->")) {
    ReturnType& output = sig.output.emplace();
    output.arrow = *arrow;
    TFW_CHECK(parse_type_into(in, AllowPlus::Yes, output.ty));
    output.tokens = in.since(output_start);
  }
  return parse_where_clause(in, sig.generics.where_clause);
}

bool at_block(const ParseInput& in) {
  if (in.at_group(Delimiter::Brace)) return true;
  const Token* group = in.peek();
  if (!group || !group->is_group(Delimiter::None)) return false;
  const ParseInput inner = in.nested(group);
  return inner.at_group(Delimiter::Brace) && !inner.peek(1);
}

Status parse_block(ParseInput& in, Attributes& attrs, Block& block) {
  const std::uint32_t start = in.position();
  if (in.at_group(Delimiter::None) && at_block(in)) {
    // `$body:block`: its inner attributes stay inside the fragment.
    const Token* group = in.bump();
    block.brace = *in.nested(group).peek();
    block.tree = in.since(start);
    return ok_status();
  }
  TFW_TAKE(brace, in.expect_group(Delimiter::Brace));
  block.brace = *brace;
  // Only an inner attribute (`#`, `!`, brackets: the three trees that
  // parse_inner_attributes looks for) at the top needs the statements:
  // without one, the body is copied as it came, unseen.
  const TokenStream top = in.stream().group_start(in.stream().index_of(brace), 3);
  const auto t = top.flat();
  if (!(t.size() >= 3 && t[0].is_punct('#') && t[1].is_punct('!') &&
        t[2].is_group(Delimiter::Bracket))) {
    block.tree = in.since(start);
    return ok_status();
  }
  ParseInput body = in.nested(brace);
  TFW_CHECK(append_inner_attributes(body, attrs));
  block.tree = in.since(start);
  block.inner_attrs_moved = true;
  block.stmts = body.take_rest();
  return ok_status();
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
  static constexpr std::string_view kNext[] = {"fn", "const", "type", "unsafe", "async", "extern"};
  return in.at_keyword("default") && is_keyword_in(in.peek(1), kNext);
}

// An associated item forwarded whole (`$i:item`, at_forwarded): the group,
// its content parsed into the fragment.
[[gnu::noinline]] Status append_forwarded_member(ParseInput& in,
                                                 std::vector<ImplMember>& members) {
  const std::uint32_t start = in.position();
  ImplRaw& raw = *add_node(members, ImplMember::Kind::Raw).as_raw();
  ParseInput inner = in.nested(in.bump());
  TFW_CHECK(append_members_to_end(inner, raw.fragment));
  raw.tokens = in.since(start);
  return ok_status();
}

// One associated item, appended to `members`.
Status append_member(ParseInput& in, std::vector<ImplMember>& members) {
  TFW_CHECK(in.check_depth());
  const std::uint32_t start = in.position();
  if (at_forwarded(in)) return append_forwarded_member(in, members);
  ItemHead head;
  TFW_CHECK(parse_item_head(in, head));
  const Token* default_kw = at_member_default(in) ? in.bump() : nullptr;
  auto look = in.lookahead();
  if (look.check(at_fn_start(in), "`fn`")) {
    ImplFn& fn = *add_node(members, ImplMember::Kind::Fn).as_fn();
    fn.attrs = std::move(head.attrs);
    fn.vis = std::move(head.vis);
    keep(fn.default_kw, default_kw);
    TFW_CHECK(parse_signature(in, fn.sig));
    TFW_TAKE(has_body, parse_fn_body(in, fn.attrs, fn.body));
    // A method without a body has no structured kind.
    if (!has_body) members.back() = ImplMember{ImplRaw{.tokens = in.since(start), .fragment = {}}};
    return ok_status();
  }
  ImplOther::Kind kind = ImplOther::Kind::Const;
  if (look.keyword("const")) {
    TFW_CHECK(parse_const_rest(in));
  } else if (look.keyword("type")) {
    kind = ImplOther::Kind::Type;
    TFW_CHECK(parse_type_alias_rest(in));
  } else if (look.check(at_macro_invocation(in), "macro invocation") && !default_kw) {
    // `default` never goes with a macro; the error still offers one.
    kind = ImplOther::Kind::Macro;
    TFW_CHECK(parse_macro_invocation(in));
  } else {
    return look.fail();
  }
  ImplOther& other = *add_node(members, ImplMember::Kind::Other).as_other();
  other.kind = kind;
  other.attrs = std::move(head.attrs);
  other.rest = in.since(head.after_attrs);
  return ok_status();
}

}  // namespace

Status parse_detail::append_members_to_end(ParseInput& in, std::vector<ImplMember>& members) {
  while (!in.at_end()) TFW_CHECK(append_member(in, members));
  return ok_status();
}

namespace {

// The trait part `!Trait for` / `Trait for`, if the block has one, into
// `part`. The trait path is told from the self type only by the `for`
// after it.
Status parse_trait_part(ParseInput& in, std::optional<ImplTraitPart>& part) {
  const Token* bang = nullptr;
  if (in.at_punct('!') && !in.at_group(Delimiter::Brace, 1)) {
    bang = in.bump();
  } else {
    const std::uint32_t start = in.position();
    TFW_CHECK(skip_type(in, AllowPlus::Yes));
    const bool trait = in.at_keyword("for");
    in.reset(start);
    if (!trait) return ok_status();
  }
  // A trait is a plain path: `impl <T as Tr>::A for S` names a type there.
  if (in.at_punct('<')) return in.fail_expected("trait path");
  ImplTraitPart& p = part.emplace();
  keep(p.bang, bang);
  const ParseInput::ElisionRecord record(in, &p.elided);
  TFW_CHECK(parse_path_into(in, PathStyle::Type, p.path));
  TFW_CHECK(in.expect_keyword("for", p.for_kw));
  return ok_status();
}

}  // namespace

namespace parse_detail {

bool at_impl_start(const ParseInput& in) {
  static constexpr std::string_view kQualifiers[] = {"const", "default", "unsafe"};
  return in.at_keyword("impl", after_qualifiers(in, kQualifiers));
}

Status append_impl(ParseInput& in, Attributes& attrs, std::uint32_t item_start,
                   std::vector<Item>& items) {
  ImplItem& impl = *add_node(items, Item::Kind::Impl).as_impl();
  impl.attrs = std::move(attrs);
  // `const impl` and `impl const Trait` (const trait impls) are kept as raw
  // tokens: their methods are const and must not be rewritten.
  bool const_impl = in.eat_keyword("const") != nullptr;
  keep(impl.default_kw, in.eat_keyword("default"));
  keep(impl.unsafe_kw, in.eat_keyword("unsafe"));
  TFW_CHECK(in.expect_keyword("impl", impl.impl_kw));
  if (at_impl_generics(in)) TFW_CHECK(parse_generics(in, impl.generics));
  if (in.at_keyword("const") && !in.at_group(Delimiter::Brace, 1)) {
    const_impl = true;
    in.bump();
  }
  TFW_CHECK(parse_trait_part(in, impl.trait_part));
  {
    const ParseInput::ElisionRecord record(in, &impl.self_ty_elided);
    TFW_CHECK(parse_type_into(in, AllowPlus::Yes, impl.self_ty));
  }
  TFW_CHECK(parse_where_clause(in, impl.generics.where_clause));
  TFW_TAKE(brace, in.expect_group(Delimiter::Brace));
  impl.brace = *brace;
  ParseInput body = in.nested(brace);
  TFW_CHECK(append_inner_attributes(body, impl.attrs));
  TFW_CHECK(append_members_to_end(body, impl.items));
  if (const_impl) items.back() = Item{RawItem{.tokens = in.since(item_start), .fragment = {}}};
  return ok_status();
}

}  // namespace parse_detail

}  // namespace tfwrap

