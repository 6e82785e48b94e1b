// Fragments forwarded by `macro_rules!` reach a proc macro inside invisible
// groups. Wherever the grammar expects what a fragment holds, the group is
// taken as that construct, and printing gives the group back. The lexer cannot
// spell invisible groups, so the tests write `$N` in the source for the group
// holding fragment N (testing::with_fragments).
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::printed;
using testing::expect_node;
using testing::Source;
using testing::token_difference;
using testing::with_fragments;

// Gives the visibility a short word for the expected strings. `pub(crate)`, `pub(super)` and
// `pub(in ...)` all read "restricted", so a case cannot tell these apart by its description; the
// comparison of printed tokens does that.
std::string vis_name(const Visibility& v) {
  switch (v.kind) {
    case Visibility::Kind::Inherited: return "inherited";
    case Visibility::Kind::Public: return "pub";
    case Visibility::Kind::Restricted: return "restricted";
  }
  // Not reached for the listed kinds; it gives the function a value to return should the kind be
  // something else.
  return "?";
}

// Names the pattern by what is inside its group, if it has one: a fragment holding `mut x` gives
// "mut x", just as if it had been written in place. The caller adds the "(group)" mark.
std::string pattern_name(const Pattern& p) {
  switch (p.kind) {
    case Pattern::Kind::Ident:
      return std::string(p.mut_kw ? "mut " : "") + std::string(p.ident.text);
    case Pattern::Kind::Wild: return "_";
    case Pattern::Kind::Other: return "other";
  }
  return "?";
}

// What the parser made of a function: visibility, patterns, attributes, body.
std::string describe_fn(const Attributes& attrs, const Visibility& vis, const Signature& sig,
                        const Block& body) {
  // Builds the text in a fixed order: visibility, one entry per typed parameter, attribute count,
  // body. For `$0 fn f($1: u8) $2` with `pub`, `x` and `{}` it gives "fn pub pat=x(group) attrs=0
  // body=group".
  std::string s = "fn " + vis_name(vis);
  for (const FnParam& p : sig.params) {
    // A receiver such as `&self` is not a typed parameter and leaves no trace, so `fn f(&self, $0:
    // u8)` shows one pattern, not two.
    if (const auto* typed = p.as_typed()) {
      s += " pat=" + pattern_name(typed->pat) + (typed->pat.group ? "(group)" : "");
    }
  }
  s += " attrs=" + std::to_string(attrs.size());
  // Tells a body that arrived as a group from braces written in the source, which hold the same
  // statements.
  s += body.is_fragment() ? " body=group" : " body=braces";
  return s;
}

// Writes an item as a string that the cases compare exactly, nesting what it contains in square
// brackets. Any change of wording or spacing here has to be carried into the expected strings of
// kFragments.
std::string describe(const Item& item) {
  if (const auto* fn = item.as_fn()) {
    return describe_fn(fn->attrs, fn->vis, fn->sig, fn->body);
  }
  if (const auto* impl = item.as_impl()) {
    std::string s = "impl";
    if (impl->trait_part) {
      // The number is the count of path segments, and "::" marks a leading colon:
      // `::std::error::Error` gives "trait=::3". Generic arguments add no segment, so `Tr<u8>`
      // gives "trait=1".
      s += impl->trait_part->path.leading_colon ? " trait=::" : " trait=";
      s += std::to_string(impl->trait_part->path.segments.size());
    }
    for (const ImplMember& m : impl->items) {
      if (const auto* fn = m.as_fn()) {
        s += " [" + describe_fn(fn->attrs, fn->vis, fn->sig, fn->body) + "]";
      } else if (const auto* raw = m.as_raw()) {
        // A fragment in an impl body is a raw member that also holds its parsed members. Functions
        // in it are described in full and anything else is just "[member]", which is how `const C:
        // u8 = 1;` ends up as "[raw [member]]". This goes one level down, unlike the recursion for
        // modules and item groups.
        s += " [raw";
        for (const ImplMember& inner : raw->fragment) {
          if (const auto* fn = inner.as_fn()) {
            s += " [" + describe_fn(fn->attrs, fn->vis, fn->sig, fn->body) + "]";
          } else {
            s += " [member]";
          }
        }
        s += "]";
      } else {
        s += " [other]";
      }
    }
    return s;
  }
  if (const auto* mod = item.as_mod()) {
    std::string s = "mod " + vis_name(mod->vis);
    // Recursion lets one expected string cover items at any depth, including groups inside
    // modules.
    for (const Item& i : mod->items) s += " [" + describe(i) + "]";
    return s;
  }
  if (const auto* other = item.as_other()) {
    std::string s = "other";
    for (const Attribute& a : other->attrs) {
      // Shows the form of each attribute and how many segments its path has: `a::doc = "x"` gives
      // " #value:2" and `cfg(x)` gives " #list:1".
      s += a.form == AttrForm::Path ? " #path" : a.form == AttrForm::List ? " #list" : " #value";
      s += ":" + std::to_string(a.path.segments.size());
    }
    return s;
  }
  // A raw item with parsed items inside is a forwarded group. One without falls through to "raw",
  // so a group holding `fn f();` reads "group [raw]": the group was opened, but the item in it was
  // kept as tokens.
  if (const auto* raw = item.as_raw(); raw && !raw->fragment.empty()) {
    std::string s = "group";
    for (const Item& i : raw->fragment) s += " [" + describe(i) + "]";
    return s;
  }
  return "raw";
}

struct FragmentCase {
  const char* name;
  const char* source;
  // Entry N fills `$N`. An entry may itself contain `$` markers, which is how forwarding through
  // two macros is written: with "$1" and "pub", `$0` becomes a group around a group around `pub`.
  std::vector<std::string> fragments;
  const char* parsed;  // describe() of each item, joined with " | "
  friend void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.name; }
};

class Fragments : public ::testing::TestWithParam<FragmentCase> {};

// Each case is checked twice, because neither check is enough alone. The description shows that
// the fragment was understood as its construct, and the token comparison shows that its group was
// not lost on the way. A parser that merely kept the tokens would pass the second but not the
// first.
TEST_P(Fragments, ParseAsTheirConstructAndPrintBack) {
  const FragmentCase& c = GetParam();
  Source src;
  const TokenStream tokens = with_fragments(src, c.source, c.fragments);
  auto file = parse_file(tokens, src.call_site());
  ASSERT_TRUE(file.ok()) << file.error().message;
  std::string parsed;
  // The separator goes in only once something is there, so a single item has none and an empty
  // file gives an empty string.
  for (const Item& item : file->items) parsed += (parsed.empty() ? "" : " | ") + describe(item);
  EXPECT_EQ(parsed, c.parsed);
  // An empty difference means that the printed tokens match the input, invisible groups included.
  EXPECT_EQ(token_difference(tokens, printed(src, *file)), "");
}

// The rows follow the kinds of fragment a macro can forward. An empty `vis` fragment still leaves
// a group, which must be accepted as inherited visibility, not rejected as a missing item. In the
// row with fragments inside an item, `$0` holds the markers 1 to 3, so groups for the attribute,
// visibility and pattern are all opened within the item's own group.
const FragmentCase kFragments[] = {
    // $v:vis
    {"vis_pub_fn", "$0 fn f() {}", {"pub"}, "fn pub attrs=0 body=braces"},
    {"vis_crate_fn", "$0 fn f() {}", {"pub(crate)"}, "fn restricted attrs=0 body=braces"},
    {"vis_in_path", "$0 fn f() {}", {"pub(in crate::a)"}, "fn restricted attrs=0 body=braces"},
    {"vis_empty", "$0 fn f() {}", {""}, "fn inherited attrs=0 body=braces"},
    {"vis_forwarded_twice", "$0 fn f() {}", {"$1", "pub"}, "fn pub attrs=0 body=braces"},
    {"vis_after_attributes", "#[a] $0 unsafe fn f() {}", {"pub"}, "fn pub attrs=1 body=braces"},
    {"vis_struct", "$0 struct S;", {"pub"}, "other"},
    {"vis_mod", "$0 mod m { $1 fn g() {} }", {"pub", "pub(super)"},
     "mod pub [fn restricted attrs=0 body=braces]"},
    {"vis_impl_member", "impl S { $0 fn f(&self) {} }", {"pub"}, "impl [fn pub attrs=0 body=braces]"},
    // $body:block
    {"block_body", "fn f() $0", {"{ 1 }"}, "fn inherited attrs=0 body=group"},
    {"block_inner_attributes_stay", "#[a] fn f() $0", {"{ #![allow(x)] 1 }"},
     "fn inherited attrs=1 body=group"},
    {"block_impl_method", "impl S { fn f(&self) $0 }", {"{ self.0 }"},
     "impl [fn inherited attrs=0 body=group]"},
    {"block_with_vis_and_pat", "$0 fn f($1: u8) $2", {"pub", "x", "{}"},
     "fn pub pat=x(group) attrs=0 body=group"},
    // $p:pat and $p:pat_param
    {"pat_ident", "fn f($0: u8) {}", {"x"}, "fn inherited pat=x(group) attrs=0 body=braces"},
    {"pat_mut_ident", "fn f($0: u8) {}", {"mut x"}, "fn inherited pat=mut x(group) attrs=0 body=braces"},
    {"pat_wild", "fn f($0: u8) {}", {"_"}, "fn inherited pat=_(group) attrs=0 body=braces"},
    {"pat_tuple", "fn f($0: (u8, u8)) {}", {"(a, b)"}, "fn inherited pat=other(group) attrs=0 body=braces"},
    {"pat_forwarded_twice", "fn f($0: u8, y: u8) {}", {"$1", "x"},
     "fn inherited pat=x(group) pat=y attrs=0 body=braces"},
    {"pat_in_impl", "impl S { fn f(&self, $0: u8) {} }", {"x"},
     "impl [fn inherited pat=x(group) attrs=0 body=braces]"},
    // $t:ty
    {"ty_param_and_return", "fn f(x: $0) -> $0 {}", {"Vec<u8>"},
     "fn inherited pat=x attrs=0 body=braces"},
    {"ty_generic_argument", "type A = Vec<$0>;", {"u8"}, "other"},
    {"ty_where", "fn f<T>() where $0: Copy {}", {"T"}, "fn inherited attrs=0 body=braces"},
    {"ty_impl_trait_and_self", "impl $0 for $1 {}", {"Tr<u8>", "S"}, "impl trait=1"},
    // $p:path
    {"path_impl_trait", "impl $0 for S {}", {"::std::error::Error"}, "impl trait=::3"},
    {"path_bound", "fn f<T: $0>() {}", {"a::Tr"}, "fn inherited attrs=0 body=braces"},
    {"path_visibility", "pub(in $0) struct S;", {"crate::a"}, "other"},
    // $i:ident
    {"ident_type", "type A = $0;", {"u8"}, "other"},
    {"ident_generic_argument", "type A = Vec<$0>;", {"T"}, "other"},
    // $l:lifetime
    {"lifetime_reference", "fn f<'a>(x: &$0 u8) {}", {"'a"}, "fn inherited pat=x attrs=0 body=braces"},
    {"lifetime_argument", "type A = Ref<$0, u8>;", {"'a"}, "other"},
    {"lifetime_bound", "fn f<'b, T: $0>() where 'b: $0, $0: 'b {}", {"'a"},
     "fn inherited attrs=0 body=braces"},
    // $e:expr in generic arguments and const defaults
    {"expr_generic_argument", "type A = S<$0>;", {"N + 1"}, "other"},
    {"expr_const_default", "struct S<const N: usize = $0>;", {"3 + 1"}, "other"},
    {"expr_assoc_binding", "type A = dyn Tr<N = $0>;", {"1 + 2"}, "other"},
    {"expr_array_length", "type A = [u8; $0];", {"N * 2"}, "other"},
    // $m:meta
    {"meta_path", "#[$0] struct S;", {"inline"}, "other #path:1"},
    {"meta_list", "#[$0] struct S;", {"cfg(x)"}, "other #list:1"},
    {"meta_value", "#[$0] struct S;", {"a::doc = \"x\""}, "other #value:2"},
    {"meta_forwarded_twice", "#[$0] struct S;", {"$1", "derive(Clone)"}, "other #list:1"},
    {"meta_inner", "mod m { #![$0] }", {"allow(x)"}, "mod inherited"},
    // $l:literal
    {"literal_attribute_value", "#[doc = $0] struct S;", {"\"x\""}, "other #value:1"},
    {"literal_generic_argument", "type A = S<$0>;", {"3"}, "other"},
    {"literal_const_default", "struct S<const C: char = $0>;", {"'c'"}, "other"},
    {"lifetime_parameter", "fn f<$0, T: $0>(x: &$0 T) {}", {"'a"},
     "fn inherited pat=x attrs=0 body=braces"},
    {"lifetime_parameter_with_bounds", "struct S<#[a] $0: $1, $1>;", {"'a", "'b"}, "other"},
    // $i:item: the group is kept, the items inside are parsed.
    {"item_in_file", "$0 struct S;", {"pub fn f() {}"}, "group [fn pub attrs=0 body=braces] | other"},
    {"item_in_module", "mod m { $0 }", {"fn f() {}"},
     "mod inherited [group [fn inherited attrs=0 body=braces]]"},
    {"item_with_fragments_inside", "$0", {"#[$1] $2 fn f($3: u8) {}", "inline", "pub", "mut x"},
     "group [fn pub pat=mut x(group) attrs=1 body=braces]"},
    {"item_forwarded_twice", "$0", {"$1", "mod m { $2 }", "struct S;"},
     "group [group [mod inherited [group [other]]]]"},
    {"item_raw_inside", "$0", {"fn f();"}, "group [raw]"},
    {"items_two_in_one_group", "$0", {"fn f() {} struct S;"},
     "group [fn inherited attrs=0 body=braces] [other]"},
    {"item_in_impl", "impl S { $0 fn g() {} }", {"pub fn f() {}"},
     "impl [raw [fn pub attrs=0 body=braces]] [fn inherited attrs=0 body=braces]"},
    {"item_const_in_impl", "impl S { $0 }", {"const C: u8 = 1;"}, "impl [raw [member]]"},
    // $t:tt is the token itself, so only its use inside a fragment shows here.
    {"tt_in_macro_input", "m!($0);", {"x"}, "other"},
};

INSTANTIATE_TEST_SUITE_P(Positions, Fragments, ::testing::ValuesIn(kFragments),
                         [](const auto& info) { return std::string(info.param.name); });

// The rewriter names a parameter by `Pattern::ident`: for a fragment it is
// the identifier inside the group.
TEST(FragmentPattern, IdentIsTheInnerToken) {
  Source src;
  const TokenStream tokens = with_fragments(src, "fn f($0: u8) {}", {"mut x"});
  auto item = parse_item(tokens, src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  // The nodes are bound by reference into `item`, and the checks below read through them, so
  // `item` must stay alive and unchanged until the end of the test.
  const auto& fn = expect_node(item->as_fn());
  const auto& pat = expect_node(fn.sig.params[0].as_typed()).pat;
  // Has to hold before the identifier is read, since `ident` is only of use for this kind of
  // pattern.
  ASSERT_EQ(pat.kind, Pattern::Kind::Ident);
  EXPECT_TRUE(pat.ident.is_ident());
  EXPECT_EQ(pat.ident.text, "x");
  ASSERT_TRUE(pat.group.has_value());
  // Delimiter::None is the invisible group. The pattern keeps it beside the identifier, so a name
  // can be read from inside while printing still has the wrapper to give back.
  EXPECT_TRUE(pat.group->is_group(Delimiter::None));
  EXPECT_EQ(pat.tokens.flat_size(), 3u);  // the group, `mut`, `x`
}

// A `$body:block` keeps its inner attributes inside the fragment, and the
// printed block is the group with the braces in it.
TEST(FragmentBlock, KeepsItsInnerAttributes) {
  Source src;
  const TokenStream tokens = with_fragments(src, "fn f() $0", {"{ #![inline] 1 }"});
  auto item = parse_item(tokens, src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const auto& fn = expect_node(item->as_fn());
  // `#![inline]` stands inside the braces of the fragment, so it counts as part of the body and
  // the function itself gains no attribute.
  EXPECT_TRUE(fn.attrs.empty());
  // `statements()` looks through both wrappers, the group and the braces, and gives only what lies
  // between the braces.
  EXPECT_EQ(testing::render(fn.body.statements()), "#! [ inline ] 1");
  // Printing the body alone, not the whole item, shows that the block carries both of its wrappers
  // itself. In the rendered text « and » stand for the invisible group, with the braces directly
  // inside.
  TokenBuilder out(src.arena(), src.call_site());
  print(out, fn.body);
  // `finish` is called on a moved builder, which gives up its tokens; `out` is not to be used
  // after this.
  EXPECT_EQ(testing::render(std::move(out).finish()), "« { #! [ inline ] 1 } »");
}

struct RejectedCase {
  const char* name;
  const char* source;
  std::vector<std::string> fragments;
  friend void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedFragments : public ::testing::TestWithParam<RejectedCase> {};

// A group is taken as a construct only when its content is one.
TEST_P(RejectedFragments, AreErrors) {
  // Only the failure is checked, not its message or position, so these rows hold even if the
  // wording of an error changes.
  const RejectedCase& c = GetParam();
  Source src;
  auto file = parse_file(with_fragments(src, c.source, c.fragments), src.call_site());
  EXPECT_FALSE(file.ok());
}

// Several rows are near misses of accepted ones. `dyn Tr` is a type but not a path, so it cannot
// name the trait of an impl. `{} {}` begins with a valid block, yet the leftover makes the group
// fail, whereas two items in one group are accepted. `fn f()` with neither body nor semicolon is
// an error even inside a group, while `fn f();` is kept as a raw item.
const RejectedCase kRejected[] = {
    {"body_not_braces", "fn f() $0", {"1"}},
    {"body_two_blocks", "fn f() $0", {"{} {}"}},
    {"trait_not_a_path", "impl $0 for S {}", {"dyn Tr"}},
    {"visibility_path_not_a_path", "pub(in $0) struct S;", {"1"}},
    {"meta_not_a_path", "#[$0] struct S;", {"1"}},
    {"lifetime_reference_not_lifetime", "type A = &$0 u8;", {"u8"}},
    {"lifetime_parameter_not_lifetime", "fn f<$0>() {}", {"T"}},
    {"item_not_an_item", "$0", {"1 + 2"}},
    {"item_cut_short", "mod m { $0 }", {"fn f()"}},
    {"impl_member_not_a_member", "impl S { $0 }", {"struct S;"}},
};

INSTANTIATE_TEST_SUITE_P(Contents, RejectedFragments, ::testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tfwrap
