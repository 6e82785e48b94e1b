// The parts the parser fills in: signatures, parameters, patterns, receivers,
// attributes, visibility, impl blocks, modules, item spans.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::render;
using testing::expect_node;
using testing::Source;

// The item's node if it is of the kind `Node`, else nullptr.
template <class Node>
Node* node_of(Item& item);
// The primary template is only declared, so parse_as builds just for the four node kinds
// specialized here. A further kind needs its own specialization before a test can ask for it.
template <>
FnItem* node_of(Item& item) { return item.as_fn(); }
template <>
ImplItem* node_of(Item& item) { return item.as_impl(); }
template <>
ModItem* node_of(Item& item) { return item.as_mod(); }
template <>
OtherItem* node_of(Item& item) { return item.as_other(); }

// Parses `source` as one item; fails the test on an error.
template <class Node>
Node parse_as(Source& src, std::string_view source) {
  auto item = parse_item(src.lex(source), src.call_site());
  // Failures are recorded with ADD_FAILURE because the ASSERT macros of GoogleTest return void and
  // cannot be used in a function that returns a node.
  if (!item.ok()) {
    ADD_FAILURE() << source << ": " << item.error().message;
    // The calling test goes on with a default node after a failure. That is why the tests assert a
    // list's size before they index into it: an empty node then stops them at that check.
    return {};
  }
  Node* node = node_of<Node>(*item);
  if (!node) {
    ADD_FAILURE() << source << ": parsed as another item kind";
    return {};
  }
  // The node lives inside the local item, so it is moved out. Returning the pointer or a reference
  // would leave the caller with a dead object.
  return std::move(*node);
}

// Maps an absent token to "", so one comparison checks both presence and spelling, and the tables
// below write "" for "not there". It suits keywords and literals; punctuation carries its
// character in `punct`, which this does not read.
std::string text(const std::optional<Token>& t) { return t ? std::string(t->text) : ""; }

TEST(Signature, HoldsEveryQualifierAndPart) {
  Source src;
  // A raw string, since the ABI needs its own quotes. Every optional part of a signature appears
  // once, so a qualifier stored in the wrong field shows up as a wrong text.
  const auto fn = parse_as<FnItem>(
      src, R"(pub const async unsafe extern "C" fn f<T>(x: u8, args: ...) -> u8 where T: Copy { 1 })");
  const Signature& sig = fn.sig;
  EXPECT_EQ(text(sig.const_kw), "const");
  EXPECT_EQ(text(sig.async_kw), "async");
  EXPECT_EQ(text(sig.unsafe_kw), "unsafe");
  ASSERT_TRUE(sig.abi.has_value());
  // The ABI name is the literal token as written, quotes included, so it is `"C"` and not `C`.
  EXPECT_EQ(text(sig.abi->name), R"("C")");
  EXPECT_EQ(sig.name.text, "f");
  EXPECT_EQ(sig.generics.params.size(), 1u);
  ASSERT_TRUE(sig.generics.where_clause.has_value());
  // The clause's tokens start with the `where` keyword itself.
  EXPECT_EQ(render(sig.generics.where_clause->tokens), "where T : Copy");
  // Two parameters are written but one is counted: `args: ...` goes to `variadic`, and the comma
  // between them belongs to `x: u8`.
  ASSERT_EQ(sig.params.size(), 1u);
  EXPECT_TRUE(sig.params[0].comma.has_value());
  ASSERT_TRUE(sig.variadic.has_value());
  // The variadic's pattern run includes the colon; the dots are held apart from it.
  EXPECT_EQ(render(sig.variadic->pattern), "args :");
  EXPECT_TRUE(sig.variadic->dots.is_punct('.'));
  ASSERT_TRUE(sig.output.has_value());
  EXPECT_EQ(render(sig.output->ty.tokens), "u8");
  // Punctuation tokens hold one character each, so the arrow is identified by the `-` of `->`.
  EXPECT_TRUE(sig.output->arrow.is_punct('-'));
  EXPECT_EQ(fn.vis.kind, Visibility::Kind::Public);
  // statements() leaves out the braces: the body `{ 1 }` gives `1`.
  EXPECT_EQ(render(fn.body.statements()), "1");
}

TEST(Signature, AbsentPartsStayEmpty) {
  Source src;
  const auto fn = parse_as<FnItem>(src, "fn f() {}");
  EXPECT_FALSE(fn.sig.const_kw || fn.sig.async_kw || fn.sig.unsafe_kw || fn.sig.abi);
  // has_params() is asked separately from the where clause because either can occur without the
  // other.
  EXPECT_FALSE(fn.sig.generics.has_params() || fn.sig.generics.where_clause);
  EXPECT_TRUE(fn.sig.params.empty());
  EXPECT_FALSE(fn.sig.variadic || fn.sig.output);
  EXPECT_EQ(fn.vis.kind, Visibility::Kind::Inherited);
  // Inherited visibility is the absence of any token, so there is nothing to print back for it.
  EXPECT_TRUE(fn.vis.tokens.empty());
}

TEST(FnItem, BodyInnerAttributesJoinTheAttributeList) {
  Source src;
  const auto fn = parse_as<FnItem>(src, "#[a] fn f() { #![b] #![c] x }");
  // Outer and inner attributes share one list in source order: `#[a]` is 0, `#![b]` is 1 and
  // `#![c]` is 2. Only `style` tells which ones have to be printed inside the braces.
  ASSERT_EQ(fn.attrs.size(), 3u);
  EXPECT_EQ(fn.attrs[0].style, AttrStyle::Outer);
  EXPECT_EQ(fn.attrs[1].style, AttrStyle::Inner);
  EXPECT_EQ(fn.attrs[2].style, AttrStyle::Inner);
  EXPECT_EQ(render(fn.attrs[2].path.tokens), "c");
  // The statements begin after the inner attributes, so an attribute is not held twice, once in
  // the list and once in the body.
  EXPECT_EQ(render(fn.body.statements()), "x");
  // The body printed alone holds no attributes.
  TokenBuilder bare(src.arena(), src.call_site());
  print(bare, fn.body);
  EXPECT_EQ(render(std::move(bare).finish()), "{ x }");
}

// A body goes back as the tree it came as, origin included, so that the
// shim re-emits the compiler's own group (empty braces and a `$body:block`
// fragment too); a body whose inner attributes moved out is a new group
// with the braces' spans around the statements after them.
TEST(Block, PrintsTheTreeItCameAsUnlessItsAttributesMoved) {
  // `same_tree` picks which half of the checks runs. In the fragment row `$0` is replaced by an
  // invisible group, rendered as « », that wraps the whole block. Its `#![a]` stays inside that
  // tree and is printed with it, whereas in the last row the attributes leave the body and only `{
  // x }` remains.
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> fragments;
    const char* printed;
    bool same_tree;
  } cases[] = {
      {"statements", "fn f() { g((1, 2)); }", {}, "{ g ( ( 1 , 2 ) ) ; }", true},
      {"empty braces", "fn f() {}", {}, "{ }", true},
      {"an outer attribute only", "#[a] fn f() { x }", {}, "{ x }", true},
      {"a fragment", "fn f() $0", {"{ #![a] x }"}, "« { #! [ a ] x } »", true},
      {"inner attributes", "fn f() { #![a] #![b] x }", {}, "{ x }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source src;
    // Every group numbered, as the bridge numbers the groups it sends.
    const TokenStream lexed = testing::with_fragments(src, c.source, c.fragments);
    // The tokens are copied so that origins can be written into them. Numbers follow the flat
    // order: in `fn f() {}` the parameter list gets 0 and the body 1, so a body that came back
    // with another group's origin would be noticed.
    std::vector<Token> tokens(lexed.flat().begin(), lexed.flat().end());
    std::uint32_t groups = 0;
    for (Token& t : tokens) {
      if (t.is_group()) t.origin = groups++;
    }
    auto item = parse_item(TokenStream(std::move(tokens)), src.call_site());
    ASSERT_TRUE(item.ok()) << item.error().message;
    // A reference into `item`, which has to stay alive until the last comparison below.
    const Block& body = expect_node(item->as_fn()).body;
    TokenBuilder out(src.arena(), src.call_site());
    print(out, body);
    const TokenStream printed = std::move(out).finish();
    EXPECT_EQ(render(printed), c.printed);
    // The first token of a flat run is the head of the group, which carries the origin and the
    // three spans compared below. `came` is the head of the tree the parser stored.
    const Token& head = printed.flat().front();
    const Token& came = body.tree.flat().front();
    if (c.same_tree) {
      // The form of std::equal with both end iterators also compares lengths, so a missing or
      // extra token fails too. Comparing origins is what tells the original group from a rebuilt
      // one that merely looks the same.
      EXPECT_TRUE(std::equal(printed.flat().begin(), printed.flat().end(), body.tree.flat().begin(),
                             body.tree.flat().end(),
                             [](const Token& a, const Token& b) {
                               return a.origin == b.origin && a.span == b.span && a.size == b.size;
                             }));
    } else {
      // A rebuilt group must not claim an origin: the group with that number still contains the
      // attributes, and re-emitting it would bring them back. The spans are carried over so that
      // positions still point at the braces in the source.
      EXPECT_EQ(head.origin, kNoOrigin);
      EXPECT_EQ(head.span, came.span);
      EXPECT_EQ(head.close_span, came.close_span);
      EXPECT_EQ(head.entire_span, came.entire_span);
    }
  }
}

// An empty string means that the part is absent. For patterns of kind Other the `ident` column is
// not compared.
struct PatternCase {
  const char* name;
  const char* param;  // `pattern: Type`
  Pattern::Kind kind;
  const char* ref_kw;
  const char* mut_kw;
  const char* ident;
  const char* subpattern;
  friend void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, IsClassified) {
  const PatternCase& c = GetParam();
  Source src;
  // The parameter is placed in a function of its own, so each row must be a complete `pattern:
  // Type`, and its type must be `T`, which is checked below for every row.
  const auto fn = parse_as<FnItem>(src, std::string("fn f(") + c.param + ") {}");
  ASSERT_EQ(fn.sig.params.size(), 1u);
  const auto* typed = fn.sig.params[0].as_typed();
  ASSERT_NE(typed, nullptr);
  const Pattern& pat = typed->pat;
  EXPECT_EQ(pat.kind, c.kind);
  // These are compared for Other patterns as well: `mut _: T` is Other and leaves `mut_kw` empty,
  // although the word `mut` is written in it.
  EXPECT_EQ(text(pat.ref_kw), c.ref_kw);
  EXPECT_EQ(text(pat.mut_kw), c.mut_kw);
  if (pat.kind != Pattern::Kind::Other) {
    EXPECT_EQ(pat.ident.text, c.ident);
  }
  // The subpattern run starts at the `@`: `x @ 1..=5` gives `@ 1 ..= 5`.
  EXPECT_EQ(render(pat.subpattern), c.subpattern);
  EXPECT_EQ(render(typed->ty.tokens), "T");
  // The whole parameter is kept too, and the pattern starts it.
  EXPECT_EQ(render(typed->tokens), render(src.lex(c.param)));
  EXPECT_EQ(pat.tokens.flat().front().span, typed->tokens.flat().front().span);
}

using K = Pattern::Kind;
// Ident covers a name with optional `ref`, `mut` and `@` subpattern, and Wild only a bare `_`.
// Forms that begin with a plain word but are something else, such as `S(a)`, `a::B`, `true` and
// `box x`, must end up as Other. A raw identifier's text comes without its prefix: `r#type` is
// `type`.
const PatternCase kPatterns[] = {
    {"ident", "x: T", K::Ident, "", "", "x", ""},
    {"mut_ident", "mut x: T", K::Ident, "", "mut", "x", ""},
    {"ref_ident", "ref x: T", K::Ident, "ref", "", "x", ""},
    {"ref_mut_ident", "ref mut x: T", K::Ident, "ref", "mut", "x", ""},
    {"raw_ident", "r#type: T", K::Ident, "", "", "type", ""},
    {"subpattern", "x @ 1..=5: T", K::Ident, "", "", "x", "@ 1 ..= 5"},
    {"subpattern_struct", "mut x @ S { .. }: T", K::Ident, "", "mut", "x", "@ S { .. }"},
    {"wild", "_: T", K::Wild, "", "", "_", ""},
    {"tuple", "(a, b): T", K::Other, "", "", "", ""},
    {"reference", "&x: T", K::Other, "", "", "", ""},
    {"slice", "[a, ..]: T", K::Other, "", "", "", ""},
    {"struct", "S { a, .. }: T", K::Other, "", "", "", ""},
    {"tuple_struct", "S(a): T", K::Other, "", "", "", ""},
    {"path", "a::B: T", K::Other, "", "", "", ""},
    {"qualified_path", "<S as Tr>::C: T", K::Other, "", "", "", ""},
    {"literal", "1: T", K::Other, "", "", "", ""},
    {"bool_literal", "true: T", K::Other, "", "", "", ""},
    {"range", "1..=2: T", K::Other, "", "", "", ""},
    {"or_in_parens", "(A | B): T", K::Other, "", "", "", ""},
    {"box", "box x: T", K::Other, "", "", "", ""},
    {"mut_wild", "mut _: T", K::Other, "", "", "", ""},
};

// GoogleTest builds the test names from these strings, so within a table they must be unique and
// use only letters, digits and underscores. The same holds for the other tables here.
INSTANTIATE_TEST_SUITE_P(Patterns, PatternTest, ::testing::ValuesIn(kPatterns),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReceiverCase {
  const char* name;
  const char* param;
  const char* ampersand;
  const char* lifetime;
  const char* mut_kw;
  const char* ty;
  std::size_t attrs;
  const char* first;  // the receiver's first token after its attributes
  friend void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.name; }
};

class ReceiverTest : public ::testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverTest, HoldsItsParts) {
  const ReceiverCase& c = GetParam();
  Source src;
  // The second parameter makes sure that the receiver ends at its comma and that the parameter
  // after it is an ordinary typed one.
  const auto impl = parse_as<ImplItem>(src, std::string("impl S { fn f(") + c.param + ", x: u8) {} }");
  ASSERT_EQ(impl.items.size(), 1u);
  const auto& fn = expect_node(impl.items[0].as_fn());
  ASSERT_EQ(fn.sig.params.size(), 2u);
  const auto* r = fn.sig.params[0].as_receiver();
  ASSERT_NE(r, nullptr);
  // One side is made a std::string so that the contents are compared; with two `const char*`
  // EXPECT_EQ would compare addresses.
  EXPECT_EQ(r->ampersand ? "&" : "", std::string(c.ampersand));
  EXPECT_EQ(render(r->lifetime), c.lifetime);
  EXPECT_EQ(text(r->mut_kw), c.mut_kw);
  EXPECT_EQ(r->self_kw.text, "self");
  // A colon without a type, or a type without a colon, would be a half-filled receiver.
  EXPECT_EQ(r->colon.has_value(), r->ty.has_value());
  EXPECT_EQ(r->ty ? render(r->ty->tokens) : "", c.ty);
  EXPECT_EQ(r->attrs.size(), c.attrs);
  const Token& first = r->first_token();
  // Punctuation has its character in `punct` and other tokens have theirs in `text`, so the first
  // token is read from whichever applies.
  EXPECT_EQ(first.is_punct() ? std::string(1, first.punct) : std::string(first.text), c.first);
  // The receiver's own run does include its attributes, unlike first_token(): for `#[a] #[b]
  // &self` the run is the whole text while the first token is `&`.
  EXPECT_EQ(render(r->tokens), render(src.lex(c.param)));
  EXPECT_EQ(fn.sig.params[1].kind(), FnParam::Kind::Typed);
}

// `mut self` and `&mut self` both fill `mut_kw`; only the ampersand separates a mutable binding
// from a mutable reference.
const ReceiverCase kReceivers[] = {
    {"value", "self", "", "", "", "", 0, "self"},
    {"mut_value", "mut self", "", "", "mut", "", 0, "mut"},
    {"reference", "&self", "&", "", "", "", 0, "&"},
    {"mut_reference", "&mut self", "&", "", "mut", "", 0, "&"},
    {"lifetime", "&'a self", "&", "'a", "", "", 0, "&"},
    {"lifetime_mut", "&'a mut self", "&", "'a", "mut", "", 0, "&"},
    {"typed", "self: Box<Self>", "", "", "", "Box < Self >", 0, "self"},
    {"mut_typed", "mut self: Pin<&mut Self>", "", "", "mut", "Pin <& mut Self >", 0, "mut"},
    {"attributes", "#[a] #[b] &self", "&", "", "", "", 2, "&"},
};

INSTANTIATE_TEST_SUITE_P(Receivers, ReceiverTest, ::testing::ValuesIn(kReceivers),
                         [](const auto& info) { return std::string(info.param.name); });

// The `::` after `self` begins with a colon, so looking at one character would mistake `self::A:
// T` for a typed receiver `self: ...`. The full `::` has to be recognized first.
TEST(Receiver, SelfPathIsAPattern) {
  Source src;
  const auto fn = parse_as<FnItem>(src, "fn f(self::A: T) {}");
  ASSERT_EQ(fn.sig.params.size(), 1u);
  EXPECT_EQ(fn.sig.params[0].kind(), FnParam::Kind::Typed);
}

struct AttrCase {
  const char* name;
  const char* source;  // attributes on `fn f() {}`, or inner ones in its body
  AttrStyle style;
  AttrForm form;
  const char* path;
  bool leading_colon;
  const char* list;
  const char* value;
  friend void PrintTo(const AttrCase& c, std::ostream* os) { *os << c.name; }
};

class AttributeTest : public ::testing::TestWithParam<AttrCase> {};

TEST_P(AttributeTest, HasStyleFormAndParts) {
  const AttrCase& c = GetParam();
  Source src;
  // The attribute is followed by a line break because a doc comment runs to the end of its line.
  // On one line, `/// hi` would swallow the function and `//! hi` the closing brace.
  const std::string item = c.style == AttrStyle::Outer ? std::string(c.source) + "\nfn f() {}"
                                                       : std::string("fn f() { ") + c.source + "\n}";
  const auto fn = parse_as<FnItem>(src, item);
  ASSERT_EQ(fn.attrs.size(), 1u);
  const Attribute& a = fn.attrs[0];
  EXPECT_EQ(a.style, c.style);
  EXPECT_EQ(a.bang.has_value(), c.style == AttrStyle::Inner);
  EXPECT_EQ(a.form, c.form);
  EXPECT_EQ(render(a.path.tokens), c.path);
  EXPECT_EQ(a.path.leading_colon, c.leading_colon);
  // The list comes without its delimiters and the value without its `=`. Both are empty for a form
  // that has no such part, so each row also checks that the other field was left alone.
  EXPECT_EQ(render(a.list_content()), c.list);
  EXPECT_EQ(render(a.value), c.value);
  // This holds for doc comments too, where no `#` is written: they arrive already turned into
  // `#[doc = "..."]` tokens.
  EXPECT_TRUE(a.pound.is_punct('#'));
  EXPECT_EQ(a.span(), a.pound.span);
}

using S = AttrStyle;
using F = AttrForm;
// The form follows from what comes after the path: nothing, a delimited group of any of the three
// kinds, or `=`. `unsafe(no_mangle)` gets no special treatment and is a list whose path is
// `unsafe`. A doc comment's value keeps the space after the slashes, hence `" hi"`.
const AttrCase kAttrs[] = {
    {"path", "#[inline]", S::Outer, F::Path, "inline", false, "", ""},
    {"multi_segment_path", "#[rustfmt::skip]", S::Outer, F::Path, "rustfmt :: skip", false, "", ""},
    {"leading_colon", "#[::rustfmt::skip]", S::Outer, F::Path, ":: rustfmt :: skip", true, "", ""},
    {"list_parens", "#[inline(always)]", S::Outer, F::List, "inline", false, "always", ""},
    {"list_brackets", "#[a[b, c]]", S::Outer, F::List, "a", false, "b , c", ""},
    {"list_braces", "#[a{b}]", S::Outer, F::List, "a", false, "b", ""},
    {"unsafe_wrapper", "#[unsafe(no_mangle)]", S::Outer, F::List, "unsafe", false, "no_mangle", ""},
    {"name_value", "#[doc = \"x\"]", S::Outer, F::NameValue, "doc", false, "", "\"x\""},
    {"name_value_macro", "#[doc = include_str!(\"a\")]", S::Outer, F::NameValue, "doc", false, "",
     "include_str ! ( \"a\" )"},
    {"doc_comment", "/// hi", S::Outer, F::NameValue, "doc", false, "", "\" hi\""},
    {"inner_list", "#![allow(x)]", S::Inner, F::List, "allow", false, "x", ""},
    {"inner_doc_comment", "//! hi", S::Inner, F::NameValue, "doc", false, "", "\" hi\""},
    {"segment_arguments", "#[a::<T>]", S::Outer, F::Path, "a ::< T >", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeTest, ::testing::ValuesIn(kAttrs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Attribute, PathSegmentsAndArguments) {
  Source src;
  const auto fn = parse_as<FnItem>(src, "#[a::b::<T>::c] fn f() {}");
  // at() throws on an empty list, so if parse_as has failed and returned a default node the test
  // fails here instead of reading out of bounds.
  const Path& path = fn.attrs.at(0).path;
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_EQ(path.segments[0].ident.text, "a");
  EXPECT_TRUE(path.segments[0].arguments.empty());
  // The `::` of a turbofish belongs to the arguments of its segment; the `::` that separates two
  // segments belongs to neither of them.
  EXPECT_EQ(render(path.segments[1].arguments), "::< T >");
  EXPECT_EQ(path.segments[2].ident.text, "c");
}

struct VisCase {
  const char* name;
  const char* source;
  Visibility::Kind kind;
  const char* tokens;
  const char* rest;  // what follows the visibility
  friend void PrintTo(const VisCase& c, std::ostream* os) { *os << c.name; }
};

class VisibilityTest : public ::testing::TestWithParam<VisCase> {};

TEST_P(VisibilityTest, TakesOnlyItsTokens) {
  const VisCase& c = GetParam();
  Source src;
  // The visibility parser is run directly on a cursor, not through an item, so that take_rest()
  // can show exactly where it stopped.
  ParseInput in(src.lex(c.source), src.call_site());
  auto vis = parse_visibility(in);
  ASSERT_TRUE(vis.ok()) << vis.error().message;
  EXPECT_EQ(vis->kind, c.kind);
  EXPECT_EQ(render(vis->tokens), c.tokens);
  EXPECT_EQ(render(in.take_rest()), c.rest);
}

using V = Visibility::Kind;
// Finding `crate` at the start of the parentheses is not enough to call them a restriction:
// `pub(crate)` is one, while in `pub (crate::X)` more tokens follow the word and the group has to
// stay in the input.
const VisCase kVisibilities[] = {
    {"inherited", "fn", V::Inherited, "", "fn"},
    {"public", "pub fn", V::Public, "pub", "fn"},
    {"crate", "pub(crate) fn", V::Restricted, "pub ( crate )", "fn"},
    {"self", "pub(self) fn", V::Restricted, "pub ( self )", "fn"},
    {"super", "pub(super) fn", V::Restricted, "pub ( super )", "fn"},
    {"in_path", "pub(in crate::a::b) fn", V::Restricted, "pub ( in crate :: a :: b )", "fn"},
    // In a tuple struct field the group is the field's type, not a restriction.
    {"tuple_type_after_pub", "pub (crate::X, u8)", V::Public, "pub", "( crate :: X , u8 )"},
    {"crate_path_type", "pub (crate::X)", V::Public, "pub", "( crate :: X )"},
};

INSTANTIATE_TEST_SUITE_P(Visibilities, VisibilityTest, ::testing::ValuesIn(kVisibilities),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImplItem, HoldsMarkersTraitPartAndMembers) {
  Source src;
  const auto impl = parse_as<ImplItem>(
      src,
      "#[a] default unsafe impl<T> !Tr<T> for S<T> where T: Copy { #![b] const C: u8 = 1; type A = u8;"
      " m!(); pub fn f(&self) {} default fn g() {} fn h(); }");
  EXPECT_EQ(text(impl.default_kw), "default");
  EXPECT_EQ(text(impl.unsafe_kw), "unsafe");
  EXPECT_EQ(impl.generics.params.size(), 1u);
  ASSERT_TRUE(impl.generics.where_clause.has_value());
  ASSERT_TRUE(impl.trait_part.has_value());
  EXPECT_TRUE(impl.trait_part->bang.has_value());
  // The `!` of a negative impl is stored in `bang` and not in the path.
  EXPECT_EQ(render(impl.trait_part->path.tokens), "Tr < T >");
  EXPECT_EQ(impl.trait_part->for_kw.text, "for");
  EXPECT_EQ(render(impl.self_ty.tokens), "S < T >");
  // `#[a]` from before the impl and `#![b]` from inside its braces end up in one list, as for
  // functions, so `#![b]` is not among the six members below.
  ASSERT_EQ(impl.attrs.size(), 2u);
  EXPECT_EQ(impl.attrs[1].style, AttrStyle::Inner);
  ASSERT_EQ(impl.items.size(), 6u);
  EXPECT_EQ(expect_node(impl.items[0].as_other()).kind, ImplOther::Kind::Const);
  // The run of a member that is not taken apart goes up to and including its semicolon.
  EXPECT_EQ(render(expect_node(impl.items[0].as_other()).rest), "const C : u8 = 1 ;");
  EXPECT_EQ(expect_node(impl.items[1].as_other()).kind, ImplOther::Kind::Type);
  EXPECT_EQ(expect_node(impl.items[2].as_other()).kind, ImplOther::Kind::Macro);
  const auto& f = expect_node(impl.items[3].as_fn());
  EXPECT_EQ(f.vis.kind, Visibility::Kind::Public);
  EXPECT_FALSE(f.default_kw.has_value());
  EXPECT_EQ(text(expect_node(impl.items[4].as_fn()).default_kw), "default");
  // A function without a body does not fit FnItem, so `fn h();` is kept as raw tokens instead of
  // being rejected.
  EXPECT_EQ(render(expect_node(impl.items[5].as_raw()).tokens), "fn h ( ) ;");
}

TEST(ImplItem, InherentImplHasNoTraitPart) {
  Source src;
  const auto impl = parse_as<ImplItem>(src, "impl<'a> S<'a> {}");
  // Without `for`, the path after the generics is the self type. The parser can tell only after it
  // has read that path.
  EXPECT_FALSE(impl.trait_part.has_value());
  EXPECT_FALSE(impl.default_kw || impl.unsafe_kw);
  EXPECT_EQ(render(impl.self_ty.tokens), "S < 'a >");
  EXPECT_TRUE(impl.items.empty());
}

TEST(ModItem, InlineAndDeclared) {
  Source src;
  const auto m = parse_as<ModItem>(src, "#[a] pub unsafe mod m { #![b] fn f() {} struct S; }");
  EXPECT_EQ(m.vis.kind, Visibility::Kind::Public);
  EXPECT_EQ(text(m.unsafe_kw), "unsafe");
  EXPECT_EQ(m.name.text, "m");
  // Exactly one of `brace` and `semi` is set. An empty `items` does not distinguish `mod n;` from
  // `mod n {}`, so code that prints or expands a module has to look at these two.
  EXPECT_TRUE(m.brace.has_value());
  EXPECT_FALSE(m.semi.has_value());
  ASSERT_EQ(m.attrs.size(), 2u);
  EXPECT_EQ(m.attrs[1].style, AttrStyle::Inner);
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[0].kind(), Item::Kind::Fn);
  EXPECT_EQ(expect_node(m.items[1].as_other()).kind, OtherKind::Struct);

  const auto d = parse_as<ModItem>(src, "mod n;");
  EXPECT_TRUE(d.semi.has_value());
  EXPECT_FALSE(d.brace.has_value());
  EXPECT_TRUE(d.items.empty());
}

TEST(ParseModItem, AcceptsOnlyModules) {
  Source src;
  // Gives the module node itself and not an Item, so no kind check is needed before its fields are
  // read.
  auto m = parse_mod_item(src.lex("#[a] pub(crate) unsafe mod m { fn f() {} }"), src.call_site());
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->attrs.size(), 1u);
  EXPECT_EQ(m->vis.kind, Visibility::Kind::Restricted);
  EXPECT_TRUE(m->unsafe_kw.has_value());
  EXPECT_EQ(m->items.size(), 1u);
}

TEST(OtherItem, KeepsAttributesApartFromTheRest) {
  Source src;
  const auto s = parse_as<OtherItem>(src, "#[derive(Clone)] /// doc\n pub struct S { x: u8 }");
  EXPECT_EQ(s.kind, OtherKind::Struct);
  // The doc comment counts as an attribute next to the derive, which makes two.
  EXPECT_EQ(s.attrs.size(), 2u);
  // Items of this kind do not split off their visibility: `pub` stays at the front of `rest`.
  EXPECT_EQ(render(s.rest), "pub struct S { x : u8 }");
}

// `at` is the expected `line:column`, both counted from 1.
struct SpanCase {
  const char* name;
  const char* source;
  const char* at;
  friend void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }
};

class ItemSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ItemSpanTest, IsTheFirstToken) {
  const SpanCase& c = GetParam();
  Source src;
  auto item = parse_item(src.lex(c.source), src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const auto span = item_span(*item);
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(testing::position(src, *span), c.at);
}

// Most sources start with a space, so that a correct span lies at column 2 and cannot be confused
// with the start of the text. In `fn_only_inner_attrs` the list's first attribute sits inside the
// body, at column 11; the span must still be that of `fn`, so only outer attributes may be taken
// as the start.
const SpanCase kSpans[] = {
    {"fn_attr", "#[a] pub fn f() {}", "1:1"},
    {"fn_vis", "pub(crate) fn f() {}", "1:1"},
    {"fn_keyword", "  fn f() {}", "1:3"},
    {"fn_qualifier", " unsafe fn f() {}", "1:2"},
    {"fn_abi", " extern \"C\" fn f() {}", "1:2"},
    {"fn_only_inner_attrs", " fn f() { #![a] }", "1:2"},
    {"impl_keyword", " impl S {}", "1:2"},
    {"impl_unsafe", " unsafe impl S {}", "1:2"},
    {"impl_attr", " #[a] impl S {}", "1:2"},
    {"mod_vis", " pub mod m;", "1:2"},
    {"mod_unsafe", " unsafe mod m {}", "1:2"},
    {"struct_keyword", " struct S;", "1:2"},
    {"struct_vis", " pub struct S;", "1:2"},
    {"struct_doc", " /// d\nstruct S;", "1:2"},
    {"raw_macro", " macro m() {}", "1:2"},
    {"raw_with_attr", " #[a] fn f();", "1:2"},
};

INSTANTIATE_TEST_SUITE_P(Items, ItemSpanTest, ::testing::ValuesIn(kSpans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItemAttrs, ListForStructuredKindsNoneForRaw) {
  Source src;
  // The number is the expected length of the list, and -1 means that no list exists. A raw item
  // has its attributes among its tokens, so item_attrs gives null for `#[a] macro m() {}` and not
  // an empty list.
  const std::pair<const char*, int> cases[] = {
      {"#[a] fn f() { #![b] }", 2}, {"#[a] impl S {}", 1}, {"#[a] #[b] mod m;", 2},
      {"#[a] struct S;", 1},        {"#[a] macro m() {}", -1},
  };
  for (const auto& [source, count] : cases) {
    auto item = parse_item(src.lex(source), src.call_site());
    ASSERT_TRUE(item.ok()) << source;
    Attributes* attrs = item_attrs(*item);
    if (count < 0) {
      EXPECT_EQ(attrs, nullptr) << source;
    } else {
      ASSERT_NE(attrs, nullptr) << source;
      // The cast is reached only for counts of zero or more, since the negative case was handled
      // above.
      EXPECT_EQ(attrs->size(), static_cast<std::size_t>(count)) << source;
    }
  }
}

// The body of an `impl` without the block around it: what an attribute on
// an associated item expands to.
TEST(ImplMembers, ParseAsTheBodyOfAnImpl) {
  Source src;
  const TokenStream tokens =
      src.lex("#[a] pub fn f(&self) -> u8 { 1 } const C: u8 = 2; type T = u8; m!(); fn g();");
  auto members = parse_impl_members(tokens, src.call_site());
  ASSERT_TRUE(members.ok()) << members.error().message;
  ASSERT_EQ(members->size(), 5u);
  const auto& fn = expect_node((*members)[0].as_fn());
  EXPECT_EQ(fn.sig.name.text, "f");
  EXPECT_EQ(fn.attrs.size(), 1u);
  EXPECT_EQ(expect_node((*members)[1].as_other()).kind, ImplOther::Kind::Const);
  EXPECT_EQ(expect_node((*members)[2].as_other()).kind, ImplOther::Kind::Type);
  EXPECT_EQ(expect_node((*members)[3].as_other()).kind, ImplOther::Kind::Macro);
  EXPECT_EQ((*members)[4].kind(), ImplMember::Kind::Raw);
  TokenBuilder out(src.arena(), src.call_site());
  // The members are printed into one builder without anything in between. The result must match
  // the input token for token, spans included, so a token that was rebuilt instead of kept would
  // be reported.
  for (const ImplMember& m : *members) print(out, m);
  EXPECT_EQ(testing::token_difference(tokens, std::move(out).finish()), "");
  // Empty input is a valid empty body and not an error.
  EXPECT_TRUE(parse_impl_members(src.lex(""), src.call_site())->empty());
}

TEST(ImplMembers, RejectWhatNoImplBodyHolds) {
  struct Case {
    const char* source;
    const char* message;
  };
  // An inner attribute is accepted at the start of an impl's braces but not here, where there is
  // no block for it to apply to. The last row ends after an attribute with no member behind it,
  // which must be an error, as the attribute would otherwise be lost.
  const Case cases[] = {
      {"#![allow(x)] fn f() {}", "an inner attribute is not permitted in this context"},
      {"struct S;", "expected one of: `fn`, `const`, `type`, macro invocation"},
      {"fn f() {} #[a]",
       "unexpected end of input, expected one of: `fn`, `const`, `type`, macro invocation"},
  };
  for (const Case& c : cases) {
    Source src;
    auto members = parse_impl_members(src.lex(c.source), src.call_site());
    ASSERT_FALSE(members.ok()) << c.source;
    EXPECT_EQ(members.error().message, c.message) << c.source;
  }
}

TEST(RawItem, EmptyHasNoSpan) {
  // A span is taken from the first token, and a default raw item has none; hence the optional.
  EXPECT_FALSE(item_span(Item{RawItem{}}).has_value());
}

// Invisible groups come from macro fragments (`$t:ty`, `$i:item`); they are
// built by hand here since source text cannot spell them.
TEST(InvisibleGroup, IsATypeOfItsOwnKind) {
  Source src;
  const TokenStream lexed = src.lex("u8");
  TokenBuilder b(src.arena(), src.call_site());
  b.group(Delimiter::None, [&] { b.append(lexed); });
  const TokenStream tokens = std::move(b).finish();
  ParseInput in(tokens, src.call_site());
  auto ty = parse_type(in);
  ASSERT_TRUE(ty.ok()) << ty.error().message;
  // The type is reported as a group and not as the path inside it, so the invisible delimiters are
  // kept when it is printed.
  EXPECT_EQ(ty->kind, TypeKind::Group);
  // The group is consumed as a single token tree, leaving nothing behind.
  EXPECT_TRUE(in.at_end());
}

TEST(InvisibleGroup, ItemInAGroupIsRaw) {
  Source src;
  const TokenStream fn = src.lex("fn f() {}");
  const TokenStream after = src.lex("struct S;");
  TokenBuilder b(src.arena(), src.call_site());
  b.group(Delimiter::None, [&] { b.append(fn); });
  b.append(after);
  const TokenStream tokens = std::move(b).finish();
  auto file = parse_file(tokens, src.call_site());
  ASSERT_TRUE(file.ok()) << file.error().message;
  ASSERT_EQ(file->items.size(), 2u);
  // The group is not opened even though it holds a complete function. Treating it as a function
  // would drop the group around it, and the comparison at the end would no longer match.
  EXPECT_EQ(file->items[0].kind(), Item::Kind::Raw);
  // Parsing resumes right after the group, so `struct S;` is recognized as usual.
  EXPECT_EQ(file->items[1].kind(), Item::Kind::Other);
  EXPECT_EQ(testing::token_difference(tokens, testing::printed(src, *file)), "");
}

TEST(InvisibleGroup, ContentMustBeAType) {
  Source src;
  // `u8` alone would be a complete type. The parser has to check that the group ends there, or
  // `u16` would be accepted unnoticed.
  const TokenStream lexed = src.lex("u8 u16");
  TokenBuilder b(src.arena(), src.call_site());
  b.group(Delimiter::None, [&] { b.append(lexed); });
  const TokenStream tokens = std::move(b).finish();
  ParseInput in(tokens, src.call_site());
  auto ty = parse_type(in);
  ASSERT_FALSE(ty.ok());
  EXPECT_EQ(ty.error().message, "unexpected token");
}

}  // namespace
}  // namespace tfwrap
