// Rewriting modules: every function and impl block at any depth, every other
// item as written, and the per-feature filter of specialised copies.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expand_support.hpp"
#include "rewrite/module.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::expect_expansion;
using testing::Expansion;
using testing::expect_only_error;
using testing::find_compile_errors;
using testing::kUnsupportedMsg;
using testing::render;
using testing::run_macro;

/// `f` rewritten for "avx2" with the body `{}`, as text.
std::string rewritten_f(const char* vis = "") {
  // Spacing is free because expected text is lexed before it is compared, so an empty `vis` just
  // leaves two blanks. The visibility lands after the inline attribute and only on the outer
  // function; `_impl_f` never carries it.
  return std::string("#[inline(always)] ") + vis +
         R"( fn f() { #[target_feature(enable = "avx2")] 
             fn _impl_f() {} unsafe { _impl_f() } })";
}

// The trait's default method `d`, the extern `ext` and the macro body all sit in the untouched
// text, so this also pins that functions inside such items are not rewritten.
TEST(ModuleRewrite, RewritesFunctionsAndImplsAtAnyDepthAndKeepsTheRest) {
  // Used both as input and as expectation, so any change to these items, or to their order, shows
  // up as a difference.
  const std::string others = R"(
      use super::*; use a::{b, c as d};
      pub(crate) const C: u32 = 1; static S: u8 = 0;
      #[derive(Clone, Copy)] pub struct V(u8); enum E { A }
      trait T { fn d(&self) -> u8 { 1 } }
      macro_rules! m { ($x:expr) => { $x }; }
      extern "C" { fn ext(); }
      #[cfg(x)] type A = u8; union U { a: u8 } extern crate core; )";
  // One `f` sits directly in `m` and the other three modules deep. The `/// doc` line comes back
  // in its attribute form, `#[doc = " doc"]`, which is why the expected text spells it
  // differently.
  auto e = run_macro(unsafe_target_feature, R"("avx2")",
                     "/// doc\n#[cfg(all())] pub mod m { #![allow(unused)] " + others +
                         " pub(super) fn f() {} mod inner { mod deeper { fn f() {} } } }");
  expect_expansion(*e, "#[doc = \" doc\"] #[cfg(all())] pub mod m { #![allow(unused)] " + others +
                           rewritten_f("pub(super)") + " mod inner { mod deeper { " +
                           rewritten_f() + " } } }");
}

TEST(ModuleRewrite, UnsafeImplWithoutMethodsPassesThrough) {
  // Nothing to rewrite in a marker-trait impl; one with methods stays refused.
  auto e = run_macro(unsafe_target_feature, R"("avx2")",
                     "mod m { unsafe impl Send for S {}\n unsafe impl Tr for S { fn f() {} } }");
  // Two impls go in and one error must come out. A count of two would mean the marker impl was
  // refused as well.
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u) << render(e->output);
  EXPECT_EQ(e->src.begin(errors[0].first).line, 2u);
  // `rfind` with position 0 can match only at the start, so this is a prefix test: the accepted
  // impl must come first, ahead of the error. The blank inside `{ }` is how `render` prints an
  // empty body.
  EXPECT_EQ(render(e->output).rfind("mod m { unsafe impl Send for S { }", 0), 0u) << render(e->output);
}

// The pass-through above is for `unsafe impl` blocks with nothing to rewrite;
// a `default` block, or methods forwarded in an invisible group, keep the
// block's own error in its place.
struct RefusedImplCase {
  const char* name;
  // May hold `$0`, `$1` and so on, each standing for the entry of `fragments` with that index.
  const char* module;
  std::vector<std::string> fragments;
  std::uint32_t line;
  std::uint32_t column;
};

class RefusedImplInModule : public ::testing::TestWithParam<RefusedImplCase> {};

TEST_P(RefusedImplInModule, KeepsTheBlocksError) {
  const RefusedImplCase& c = GetParam();
  testing::Source src;
  const SpanId call_site = src.call_site();
  // The item and the feature literal must come from the same `src`, since the spans of the errors
  // are turned back into positions through it below.
  const TokenStream item = testing::with_fragments(src, c.module, c.fragments);
  ExpandContext cx{src.arena(), call_site};
  const TokenStream output = unsafe_target_feature(cx, src.lex(R"("avx2")"), item);
  const auto errors = find_compile_errors(output);
  ASSERT_EQ(errors.size(), 1u) << render(output);
  EXPECT_EQ(errors[0].message, kUnsupportedMsg);
  EXPECT_EQ(src.begin(errors[0].first).line, c.line) << render(output);
  EXPECT_EQ(src.begin(errors[0].first).column, c.column) << render(output);
  // Each case names `Send` in its impl header, so its absence shows that the error replaced the
  // block instead of being added beside it.
  EXPECT_EQ(render(output).find("Send"), std::string::npos) << render(output);
}

const RefusedImplCase kRefusedImpls[] = {
    {"default_unsafe_impl_without_methods", "mod m {\n  default unsafe impl Send for S {} }", {}, 2,
     3},
    {"default_impl_without_methods", "mod m {\n  default impl Send for S {} }", {}, 2, 3},
    {"unsafe_impl_with_a_forwarded_method", "mod m {\n  unsafe impl Send for S { $0 } }",
     {"fn f() {}"}, 2, 3},
};

// The case name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modules, RefusedImplInModule, ::testing::ValuesIn(kRefusedImpls),
                         [](const auto& info) { return std::string(info.param.name); });

// The two methods have different names so that each search below can be tied to one block: `f` to
// the inherent impl, `g` to the trait impl, whose rewrite goes through a generated trait.
TEST(ModuleRewrite, ImplBlocksInsideAreRewritten) {
  auto e = run_macro(unsafe_target_feature, R"("avx2")",
                     "mod m { impl S { fn f() {} } impl Tr for S { fn g() {} } }");
  EXPECT_NE(render(e->output).find("fn _impl_f"), std::string::npos) << render(e->output);
  EXPECT_NE(render(e->output).find("trait __Impl_g__"), std::string::npos) << render(e->output);
}

TEST(ModuleRewrite, ModuleWithoutBodyComesBackUnchanged) {
  expect_expansion(*run_macro(unsafe_target_feature, R"("avx2")", "#[path = \"x.rs\"] pub mod m;"),
                   "#[path = \"x.rs\"] pub mod m;");
}

TEST(ModuleRewrite, ErrorOfOneFunctionStaysInPlace) {
  auto e = run_macro(unsafe_target_feature, R"("avx2")",
                     "mod m {\n const fn bad() {}\n fn f() {}\n async fn worse() {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  EXPECT_EQ(e->src.begin(errors[0].first).line, 2u);
  EXPECT_EQ(e->src.begin(errors[1].first).line, 4u);
  EXPECT_NE(render(e->output).find("_impl_f"), std::string::npos);
}

TEST(ModuleRewrite, MarkersStayWithoutAFilter) {
  // The second marker holds an identifier, which is an error once a filter is given. Coming back
  // as written shows that markers are not even checked without one.
  const char* item = R"(mod m { #[for_target_feature("sse2")] const A: u32 = 1; #[for_target_feature(x)] struct B; })";
  expect_expansion(*run_macro(unsafe_target_feature, R"("avx2")", item), item);
}

// The filter, through the module rewriter directly.
std::unique_ptr<Expansion> filter_module(std::string_view module, std::optional<CopyFeatures> filter,
                                        std::string_view feature = R"("avx2")") {
  // Allocated on the heap and returned whole, so the output stays together with the source and
  // arena it was made from.
  auto f = std::make_unique<Expansion>();
  f->call_site = f->src.call_site();
  const TokenStream lit = f->src.lex(feature);
  auto parsed = parse_mod_item(f->src.lex(module), f->call_site);
  if (!parsed) {
    // The fatal `ASSERT_` macros need a function returning void, so this records a plain failure
    // and returns with no output filled in.
    ADD_FAILURE() << parsed.error().message;
    return f;
  }
  ExpandContext cx{f->src.arena(), f->call_site};
  // `feature` is what functions are rewritten for, while `filter` decides which items stay. They
  // are independent: the cases filtering on "avx512vl" still pass "avx2" here. Only the first
  // token of the literal is used.
  f->output = process_mod(cx, Feature::of(f->src.arena(), lit.flat()[0]), std::move(parsed).value(),
                          std::move(filter));
  return f;
}

struct FilterCase {
  const char* name;
  // A marker matches when its value equals one whole entry. With {"avx512ifma", "avx512vl"}, the
  // marker "avx512vl" is kept, but "avx512ifma,avx512vl" equals neither entry and its item is
  // dropped.
  CopyFeatures filter;
  // Mostly raw strings, so escapes reach the Rust lexer intact: in "av\x782" the escape takes two
  // digits, `\x78` is `x`, and the value compares equal to "avx2".
  const char* module;
  const char* expected;
};

class ModuleFilter : public ::testing::TestWithParam<FilterCase> {};

// An unmarked item stays, and a marked one stays only if all its markers match. Kept items lose
// their markers but keep their other attributes in order.
TEST_P(ModuleFilter, KeepsOrDropsByMarkers) {
  const FilterCase& c = GetParam();
  // The filter is copied from the case, so the shared table is not altered by the move inside
  // `filter_module`.
  expect_expansion(*filter_module(c.module, c.filter), c.expected);
}

// Only direct children of the module are filtered. An "sse2" marker inside a nested module or an
// impl survives under an "avx2" filter, marker included. Filtering comes before rewriting, so of
// two functions `f` marked "sse2" and "avx2" just one wrapper is made.
const FilterCase kFilters[] = {
    {.name = "two_marked_constants_and_a_function",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature("sse2")] const A: u32 = 1;
                          #[for_target_feature("avx2")] const A: u32 = 2; fn f() {} })",
     .expected = R"(mod m { const A: u32 = 2; #[inline(always)] fn f() {
                      #[target_feature(enable = "avx2")] 
                      fn _impl_f() {} unsafe { _impl_f() } } })"},
    {.name = "keeps_the_matching_item_without_its_marker",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature("sse2")] const A: u32 = 1;
                          #[for_target_feature("avx2")] const A: u32 = 2; })",
     .expected = "mod m { const A: u32 = 2; }"},
    {.name = "any_entry_of_the_filter_matches",
     .filter = {"avx512ifma", "avx512vl"},
     .module = R"(mod m { #[for_target_feature("avx512vl")] struct S; })",
     .expected = "mod m { struct S; }"},
    {.name = "values_are_never_split_or_trimmed",
     .filter = {"avx512ifma", "avx512vl"},
     .module = R"(mod m { #[for_target_feature("avx512ifma,avx512vl")] struct S;
                          #[for_target_feature(" avx512vl")] struct T; struct U; })",
     .expected = "mod m { struct U; }"},
    {.name = "every_marker_must_match",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature("avx2")] #[for_target_feature("avx2")] struct A;
                          #[for_target_feature("avx2")] #[for_target_feature("sse2")] struct B; })",
     .expected = "mod m { struct A; }"},
    {.name = "other_attributes_keep_their_order",
     .filter = {"avx2"},
     .module = R"(mod m { #[derive(Clone)] #[for_target_feature("avx2")] #[repr(C)] struct A; })",
     .expected = "mod m { #[derive(Clone)] #[repr(C)] struct A; }"},
    {.name = "other_forms_are_not_markers",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature = "x"] struct A; #[for_target_feature] struct B;
                          mod c { #![for_target_feature("x")] } })",
     .expected = R"(mod m { #[for_target_feature = "x"] struct A; #[for_target_feature] struct B;
                            mod c { #![for_target_feature("x")] } })"},
    {.name = "leading_colons_and_any_delimiter_are_markers",
     .filter = {"avx2"},
     .module = R"(mod m { #[::for_target_feature("sse2")] struct A; #[for_target_feature["avx2"]] struct B; })",
     .expected = "mod m { struct B; }"},
    {.name = "escapes_are_resolved_before_comparing",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature("av\x782")] struct A; #[for_target_feature(r"avx2")] struct B; })",
     .expected = "mod m { struct A; struct B; }"},
    {.name = "markers_on_nested_items_are_left_alone",
     .filter = {"avx2"},
     .module = R"(mod m { mod n { #[for_target_feature("sse2")] struct A; }
                          impl S { #[for_target_feature("sse2")] const C: u8 = 1; } })",
     .expected = R"(mod m { mod n { #[for_target_feature("sse2")] struct A; }
                            impl S { #[for_target_feature("sse2")] const C: u8 = 1; } })"},
    {.name = "functions_are_filtered_then_rewritten",
     .filter = {"avx2"},
     .module = R"(mod m { #[for_target_feature("sse2")] fn f() {} #[for_target_feature("avx2")] fn f() {} })",
     .expected = R"(mod m { #[inline(always)] fn f() { #[target_feature(enable = "avx2")]
                       fn _impl_f() {} unsafe { _impl_f() } } })"},
    {.name = "module_without_body_ignores_the_filter",
     .filter = {"avx2"},
     .module = "#[for_target_feature(\"x\")] mod m;",
     .expected = "#[for_target_feature(\"x\")] mod m;"},
    {.name = "empty_piece_matches_an_empty_marker",
     .filter = {"avx2", ""},
     .module = R"(mod m { #[for_target_feature("")] struct A; })",
     .expected = "mod m { struct A; }"},
};

INSTANTIATE_TEST_SUITE_P(Modules, ModuleFilter, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

struct FilterErrorCase {
  const char* name;
  const char* module;
  const char* message;
  // Where the error points, counted from 1. `#[for_target_feature(` is 21 characters long, so a
  // bad value in a marker at the start of a line is at column 22. For an empty marker it is the
  // closing delimiter.
  std::uint32_t line;
  std::uint32_t column;
};

class ModuleFilterError : public ::testing::TestWithParam<FilterErrorCase> {};

// Unlike a refused function, which leaves its error in place, a malformed marker costs the whole
// module: the error must be all that remains, even where a valid `f` precedes it.
TEST_P(ModuleFilterError, ReplacesTheWholeModule) {
  const FilterErrorCase& c = GetParam();
  expect_only_error(*filter_module(c.module, CopyFeatures{"avx2"}), c.message, c.line, c.column);
}

const FilterErrorCase kFilterErrors[] = {
    {"identifier_value", "mod m { fn f() {}\n#[for_target_feature(avx2)] struct A; }",
     "expected string literal", 2, 22},
    {"empty_group_at_closing_delimiter", "mod m {\n  #[for_target_feature( )] struct A; }",
     "unexpected end of input, expected string literal", 2, 25},
    {"group_value_at_its_opening", "mod m { #[for_target_feature((\"a\"))] struct A; }",
     "expected string literal", 1, 30},
    {"extra_token", "mod m { #[for_target_feature(\"avx2\", x)] struct A; }", "unexpected token",
     1, 36},
    {"byte_string", "mod m { #[for_target_feature(b\"avx2\")] struct A; }",
     "expected string literal", 1, 30},
    // A raw-token item has no attributes; the error is at the module's first token.
    {"raw_token_item", "/// d\npub mod m { struct A; impl const T for S {} }", kUnsupportedMsg, 1, 1},
    {"raw_token_item_without_attributes", "  pub(crate) mod m { macro m() {} }", kUnsupportedMsg,
     1, 3},
    {"first_error_in_walk_order",
     "mod m { #[for_target_feature(\"sse2\")] #[for_target_feature(x)] struct A;\n"
     "#[for_target_feature(y)] struct B; }",
     "expected string literal", 2, 22},
};

INSTANTIATE_TEST_SUITE_P(Modules, ModuleFilterError, ::testing::ValuesIn(kFilterErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The same `impl const` item is refused as soon as a filter is set, because its markers could not
// be read. With no filter there is nothing to read and it passes.
TEST(ModuleFilter, RawTokenItemsPassWithoutAFilter) {
  const char* module = "mod m { impl const T for S {} }";
  auto f = filter_module(module, std::nullopt);
  testing::Source want;
  EXPECT_EQ(render(f->output), render(want.lex(module)));
}

// Items and members forwarded whole by `macro_rules!` (`$i:item`, written `$N`
// here) are rewritten like any other, markers read from each; the results are
// complete items and need no invisible group around them.
struct ForwardedCase {
  const char* name;
  const char* item;
  // A fragment may itself refer to a later one: in "items_in_a_module", `$1` is "$2", which is
  // "struct S;", so the struct arrives two groups deep.
  std::vector<std::string> fragments;
  std::optional<CopyFeatures> filter;  // through process_mod when set
  // An owned string, unlike in the other tables, because most cases build it from `rewritten_f()`.
  std::string expected;
};

class ForwardedItems : public ::testing::TestWithParam<ForwardedCase> {};

TEST_P(ForwardedItems, AreRewrittenWithoutTheirGroup) {
  const ForwardedCase& c = GetParam();
  testing::Source src;
  const SpanId call_site = src.call_site();
  const TokenStream feature = src.lex(R"("avx2")");
  const TokenStream item = testing::with_fragments(src, c.item, c.fragments);
  ExpandContext cx{src.arena(), call_site};
  TokenStream output;
  // The attribute call takes no filter, so a case with one goes to `process_mod` directly, which
  // needs the item parsed as a module first.
  if (c.filter) {
    auto module = parse_mod_item(item, call_site);
    ASSERT_TRUE(module.ok()) << module.error().message;
    output = process_mod(cx, Feature::of(src.arena(), feature.flat()[0]), std::move(module).value(), c.filter);
  } else {
    output = unsafe_target_feature(cx, feature, item);
  }
  testing::Source want;
  // The expected text is lexed from plain source and so holds no invisible groups. A group left
  // around a result would make the two renderings differ.
  EXPECT_EQ(render(output), render(want.lex(c.expected)));
  EXPECT_TRUE(find_compile_errors(output).empty()) << render(output);
}

const ForwardedCase kForwarded[] = {
    {.name = "item_under_the_attribute",
     .item = "$0",
     .fragments = {"fn f() {}"},
     .filter = std::nullopt,
     .expected = rewritten_f()},
    {.name = "items_in_a_module",
     .item = "pub mod m { $0 $1 }",
     .fragments = {"pub fn f() {}", "$2", "struct S;"},
     .filter = std::nullopt,
     .expected = "pub mod m { " + rewritten_f("pub") + " struct S; }"},
    {.name = "module_in_a_group_in_a_module",
     .item = "mod m { $0 }",
     .fragments = {"mod n { $1 }", "fn f() {}"},
     .filter = std::nullopt,
     .expected = "mod m { mod n { " + rewritten_f() + " } }"},
    {.name = "markers_read_from_each_forwarded_item",
     .item = "mod m { $0 $1 }",
     .fragments = {R"(#[for_target_feature("sse2")] fn f() {})",
                   R"(#[for_target_feature("avx2")] fn f() {})"},
     .filter = CopyFeatures{"avx2"},
     .expected = "mod m { " + rewritten_f() + " }"},
};

INSTANTIATE_TEST_SUITE_P(Fragments, ForwardedItems, ::testing::ValuesIn(kForwarded),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the macro directly instead of using the table, since it looks for two details and not for
// a full expansion.
TEST(ForwardedItems, MethodsInAnImplAreRewritten) {
  testing::Source src;
  const TokenStream item = testing::with_fragments(src, "impl S { $0 }", {"fn f(&self) {}"});
  ExpandContext cx{src.arena(), src.call_site()};
  const std::string out = render(unsafe_target_feature(cx, src.lex(R"("avx2")"), item));
  EXPECT_NE(out.find("Self :: _impl_f"), std::string::npos) << out;
  // `render` shows an invisible group with this sign, so finding none means the forwarded method
  // was taken out of its group.
  EXPECT_EQ(out.find("«"), std::string::npos) << out;
}

// A struct passes inside a module but is refused as the annotated item itself. The error is at
// column 1, on `#[a]`, and not at column 6 where `struct` starts.
TEST(ModuleRewrite, ModuleSpanIsTheFirstOuterAttribute) {
  expect_only_error(*run_macro(unsafe_target_feature, R"("avx2")", "#[a] struct S;"), kUnsupportedMsg,
                    1, 1);
}

}  // namespace
}  // namespace tfwrap
