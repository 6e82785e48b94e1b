// The argument list of `unsafe_target_feature_specialize` and the module
// copies it emits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/specialize_args.hpp"
#include "expand_support.hpp"
#include "specialize/specialize.hpp"

namespace tfwrap {
namespace {

using testing::ErrorCase;
using testing::expect_expansion;
using testing::expect_only_error;
using testing::find_compile_errors;
using testing::render;
using testing::run_macro;

// ---------------------------------------------------------------- arguments

struct ArgsCase {
  // Becomes the last part of the generated test's name, so it must be unique within its table and
  // hold only ASCII letters, digits and underscores, as googletest requires.
  const char* name;
  const char* args;
  /// Each argument as `lit` or `lit ? predicate`, rendered.
  std::vector<std::string> parsed;
};

// Flattens the parsed arguments to strings so that one vector comparison checks their number,
// order, literals and predicates together.
std::vector<std::string> describe(const SpecializeArgs& list) {
  std::vector<std::string> out;
  for (const SpecializeArg& arg : list.args) {
    // The literal's text is its source spelling with quotes and prefix, so `r"avx2"` stays
    // distinct from `"avx2"` in the expected values.
    std::string d(arg.lit().text);
    // A null condition means a plain argument. An empty predicate is a non-null, empty stream, so
    // `conditional("a",)` gives `"a" ? ` with a trailing space while `"a"` gives just the literal.
    if (const TokenStream* cond = arg.condition()) d += " ? " + render(*cond);
    out.push_back(d);
  }
  return out;
}

class SpecializeArgsParse : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SpecializeArgsParse, ParsesInOrder) {
  const ArgsCase& c = GetParam();
  testing::Source src;
  auto list = parse_specialize_args(src.lex(c.args), src.call_site());
  // Must stop the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(describe(*list), c.parsed);
}

// Predicates are written as `render` spaces them, one space between tokens, so the input `all(x,
// y)` is expected as `all ( x , y )`. Whatever follows the first comma inside `conditional` is
// taken as it stands, even `x, y`, which is not one predicate.
const ArgsCase kArgs[] = {
    {"empty", "", {}},
    {"one_plain", R"("avx2")", {R"("avx2")"}},
    {"trailing_comma", R"("avx2",)", {R"("avx2")"}},
    {"raw_string", R"(r"avx2")", {R"(r"avx2")"}},
    {"three_in_order", R"("ssse3", "avx2,fma", conditional("avx512f", has_avx512))",
     {R"("ssse3")", R"("avx2,fma")", R"("avx512f" ? has_avx512)"}},
    {"empty_predicate", R"(conditional("a",))", {R"("a" ? )"}},
    {"nested_predicate", R"(conditional("a", all(x, y)))", {R"("a" ? all ( x , y ))"}},
    {"several_predicates_verbatim", R"(conditional("a", x, y))", {R"("a" ? x , y)"}},
    {"conditional_then_trailing_comma", R"(conditional("a", x),)", {R"("a" ? x)"}},
};

INSTANTIATE_TEST_SUITE_P(Args, SpecializeArgsParse, ::testing::ValuesIn(kArgs),
                         [](const auto& info) { return std::string(info.param.name); });

// Columns count from 1 in the argument text, which is lexed as a source of its own, separate from
// the module's text.
struct ArgsErrorCase {
  const char* name;
  const char* args;
  const char* message;
  std::uint32_t column;  // 0: at the call site
};

class SpecializeArgsError : public ::testing::TestWithParam<ArgsErrorCase> {};

TEST_P(SpecializeArgsError, ReportsAtSpan) {
  const ArgsErrorCase& c = GetParam();
  // Through the macro: the error is the whole output and the module is gone.
  auto e = run_macro(unsafe_target_feature_specialize, c.args, "mod simd { fn f() {} }");
  expect_only_error(*e, c.message, c.column == 0 ? 0 : 1, c.column);
}

// Input that ends at the top level has no token to point at, so the error goes to the call site.
// Input that ends inside parentheses is reported at the closing one: in `conditional( )` the word
// takes columns 1 to 11, the opening parenthesis 12, the space 13, and the error is at 14.
const ArgsErrorCase kArgErrors[] = {
    {"leading_comma", ",", "expected string literal", 1},
    {"double_comma", R"("a",, "b")", "expected string literal", 5},
    {"missing_comma", R"("a" "b")", "expected `,`", 5},
    {"identifier", "avx2", "expected string literal", 1},
    {"keyword_matched_exactly", R"(Conditional("a", x))", "expected string literal", 1},
    {"raw_keyword_is_not_the_keyword", R"(r#conditional("a", x))", "expected string literal", 1},
    {"byte_string", R"(b"avx2")", "expected string literal", 1},
    {"number", "1", "expected string literal", 1},
    {"group", R"(("a"))", "expected string literal", 1},
    {"conditional_at_the_end", R"("a", conditional)", "unexpected end of input, expected parentheses", 0},
    {"conditional_without_parentheses", R"(conditional "a")", "expected parentheses", 13},
    {"conditional_with_brackets", R"(conditional["a", x])", "expected parentheses", 12},
    {"conditional_with_braces", R"(conditional{"a", x})", "expected parentheses", 12},
    {"empty_parentheses", "conditional( )", "unexpected end of input, expected string literal", 14},
    {"no_literal_inside", "conditional(x, y)", "expected string literal", 13},
    {"literal_alone_inside", R"(conditional("a" ))", "expected `,`", 17},
    {"no_comma_inside", R"(conditional("a" x))", "expected `,`", 17},
    {"after_conditional", R"(conditional("a", x) "b")", "expected `,`", 21},
};

INSTANTIATE_TEST_SUITE_P(Args, SpecializeArgsError, ::testing::ValuesIn(kArgErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds by hand what a `macro_rules!` literal fragment looks like when it is passed on: a group
// without visible delimiters around the string. The parser has to look through that group and
// yield the same argument as for the bare literal.
TEST(SpecializeArgsParse, LiteralForwardedInAnInvisibleGroup) {
  testing::Source src;
  const TokenStream lexed = src.lex(R"("avx2")");
  std::vector<Token> tokens;
  Token group;
  group.kind = TokenKind::Group;
  group.delimiter = Delimiter::None;
  // Groups are stored flat, the head first and its contents right after it. The size of 1 covers
  // the single literal pushed next and must change if more tokens are added inside.
  group.size = 1;
  tokens.push_back(group);
  tokens.push_back(lexed.flat()[0]);
  auto list = parse_specialize_args(TokenStream(std::move(tokens)), src.call_site());
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(describe(*list), std::vector<std::string>{R"("avx2")"});
}

// ---------------------------------------------------------------- copies

struct NameCase {
  // The feature string without its quotes; the test adds them before lexing, so a quote inside a
  // value would have to be escaped.
  const char* value;
  const char* name;
  CopyFeatures filter;
};

// Spaces are removed, the value is split at commas, and the pieces are joined to the module name
// with `_`. For `sse4.2, popcnt` the filter is `sse4.2` and `popcnt`, and the name is
// `simd_sse4_2_popcnt`. Empty pieces are kept: `avx2,` has a second, empty feature, hence the
// underscore at the end of `simd_avx2_`.
TEST(SpecializeNames, CopyNamesAndFilters) {
  const NameCase cases[] = {
      {"avx2", "simd_avx2", {"avx2"}},
      {"avx512ifma, avx512vl", "simd_avx512ifma_avx512vl", {"avx512ifma", "avx512vl"}},
      {"avx512ifma,avx512vl", "simd_avx512ifma_avx512vl", {"avx512ifma", "avx512vl"}},
      {" avx2 ", "simd_avx2", {"avx2"}},
      {"av x2", "simd_avx2", {"avx2"}},
      {"avx2,", "simd_avx2_", {"avx2", ""}},
      {"", "simd_", {""}},
      {"a\tb", "simd_a\tb", {"a\tb"}},  // only spaces are removed
      // A dot becomes `_` in the name; the filter keeps it for the markers.
      {"sse4.1", "simd_sse4_1", {"sse4.1"}},
      {"sse4.2, popcnt", "simd_sse4_2_popcnt", {"sse4.2", "popcnt"}},
      {"a.b.c", "simd_a_b_c", {"a.b.c"}},
  };
  Token module_name;
  module_name.kind = TokenKind::Ident;
  module_name.text = "simd";
  testing::Source src;
  for (const NameCase& c : cases) {
    const TokenStream literal = src.lex("\"" + std::string(c.value) + "\"");
    // The name is built from the same feature list that later filters the items, so the loop
    // checks both results of one literal.
    const CopyFeatures filter = Feature::of(src.arena(), literal.flat()[0]).copy_features();
    EXPECT_EQ(filter, c.filter) << c.value;
    EXPECT_EQ(copy_name_of(module_name, filter), c.name) << c.value;
  }
}

// The result holds the sources and the call site as well as the output. Keep it alive while
// reading tokens or resolving spans.
std::unique_ptr<testing::Expansion> specialize(std::string_view args, std::string_view module) {
  return run_macro(unsafe_target_feature_specialize, args, module);
}

// Both constants are called `LANES`, yet neither copy has a clash: the `sse2` copy keeps the one
// of 4 and the `avx2` copy the one of 8, with the markers removed. The unmarked `width` goes into
// both, and its body moves to an inner function that enables the copy's own features.
TEST(Specialize, WholeCallWithContents) {
  auto e = specialize(R"("sse2", conditional("avx2", nightly))",
                      R"(pub mod simd { #[for_target_feature("sse2")] pub const LANES: usize = 4;
                           #[for_target_feature("avx2")] pub const LANES: usize = 8;
                           pub fn width() -> usize { LANES } })");
  expect_expansion(*e, R"(
      pub mod simd_sse2 { pub const LANES: usize = 4;
        #[inline(always)] pub fn width() -> usize {
          #[target_feature(enable = "sse2")] 
          fn _impl_width() -> usize { LANES } unsafe { _impl_width() } } }
      #[cfg(nightly)] pub mod simd_avx2 { pub const LANES: usize = 8;
        #[inline(always)] pub fn width() -> usize {
          #[target_feature(enable = "avx2")] 
          fn _impl_width() -> usize { LANES } unsafe { _impl_width() } } })");
}

// Spans decide where rustc shows an error about a copy, and rendered text cannot reveal them, so
// the tokens are examined one by one.
TEST(Specialize, SpansOfNamesCfgAndFeatureStrings) {
  auto e = specialize(R"("sse2", conditional("avx2, fma", all(x, y)))", "mod simd { fn f() {} }");
  const auto flat = e->output.flat();
  const Token* copy = nullptr;
  const Token* cfg = nullptr;
  std::vector<const Token*> literals;
  // The flat view also runs through the contents of groups, which is how `cfg` inside its brackets
  // and the `enable` strings inside the function bodies are found.
  for (const Token& t : flat) {
    if (t.is_ident() && t.text == "simd_avx2_fma") copy = &t;
    if (t.is_ident() && t.text == "cfg") cfg = &t;
    if (t.is_literal()) literals.push_back(&t);
  }
  // Guards the dereferences below and the pointer subtraction that yields `cfg_index`.
  ASSERT_TRUE(copy && cfg) << render(e->output);
  EXPECT_EQ(e->src.begin(copy->span).column, 5u);  // the module's name
  // `"sse2", ` takes columns 1 to 8 and `conditional(` columns 9 to 20, so the feature string
  // starts at 21.
  EXPECT_EQ(e->src.begin(cfg->span).column, 21u);  // the feature string
  EXPECT_TRUE(flat[0].is_keyword("mod"));          // copy 1 has no cfg
  // The conditional copy is rewritten for its own literal; rustc reads a
  // space as part of a feature name, so `enable` gets the value without it,
  // at the literal's span.
  ASSERT_EQ(literals.size(), 2u);
  EXPECT_EQ(literals[1]->text, R"("avx2,fma")");
  EXPECT_EQ(e->src.begin(literals[1]->span).column, 21u);
  // `#`, brackets and parentheses of the cfg attribute are the call site's.
  const std::size_t cfg_index = static_cast<std::size_t>(cfg - flat.data());
  // With group heads stored before their contents, the flat order is `#`, the bracket head, `cfg`,
  // the parenthesis head. That gives the offsets -2, -1 and +1.
  EXPECT_EQ(flat[cfg_index - 2].span, e->call_site);  // `#`
  EXPECT_EQ(flat[cfg_index - 1].entire_span, e->call_site);
  EXPECT_EQ(flat[cfg_index + 1].entire_span, e->call_site);
}

// The new `cfg` comes after the existing outer attributes, including the doc comment in its
// `#[doc]` form, and before the visibility. The inner `#![allow(x)]` stays within the braces. The
// conditional copy comes first here because copies follow argument order, not plain ones before
// conditional ones.
TEST(Specialize, CfgFollowsOuterAttributesAndStaysOutsideInnerOnes) {
  auto e = specialize(R"(conditional("avx2", all(nightly, feature = "x")), "sse2")",
                      "/// d\n#[cfg(unix)] pub(crate) unsafe mod m { #![allow(x)] }");
  expect_expansion(*e, R"(
      #[doc = " d"] #[cfg(unix)] #[cfg(all(nightly, feature = "x"))] pub(crate) unsafe mod m_avx2 { #![allow(x)] }
      #[doc = " d"] #[cfg(unix)] pub(crate) unsafe mod m_sse2 { #![allow(x)] })");
}

// An empty predicate still makes the copy conditional and gives `#[cfg()]`, so it must not be
// treated like a plain argument. `mod m;` without a body is copied as well.
TEST(Specialize, OrderPlainConditionalPlainAndEmptyPredicate) {
  auto e = specialize(R"("a", conditional("b",), "c")", "mod m;");
  expect_expansion(*e, "mod m_a; #[cfg()] mod m_b; mod m_c;");
}

// The macro replaces the module by its copies, so with no arguments the original module disappears
// too.
TEST(Specialize, NoArgumentsEmitNothing) {
  auto e = specialize("", "mod m { fn f() {} }");
  EXPECT_TRUE(e->output.empty()) << render(e->output);
}

// The marker holds an identifier where a string is required, and each copy reads its markers for
// itself, hence two equal errors at the same place.
TEST(Specialize, ErrorInsideACopyIsReportedOncePerCopy) {
  auto e = specialize(R"("sse2", "avx2")", "mod m {\n #[for_target_feature(x)] fn f() {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  for (const auto& err : errors) {
    EXPECT_EQ(err.message, "expected string literal");
    EXPECT_EQ(e->src.begin(err.first).line, 2u);
  }
  // One `::core::compile_error! { ... }` is eight trees: four colons, two identifiers, `!` and one
  // group. Sixteen therefore means two errors and nothing left of either copy.
  EXPECT_EQ(e->output.tree_count(), 16u) << render(e->output);
}

TEST(Specialize, RawTokenItemIsReportedAtEachCopysFirstToken) {
  // A function without a body has no attributes to filter. The error is at
  // the copy's first token: `pub` for the plain copy, and the `#` of the
  // appended `cfg` attribute, at the call site, for the conditional one.
  auto e = specialize(R"("a", conditional("b", x))", "pub mod m { fn f(); }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  EXPECT_EQ(errors[0].message, testing::kUnsupportedMsg);
  EXPECT_EQ(e->src.begin(errors[0].first).column, 1u);
  // A call-site span may read as column 1 as well, so the column check alone would not prove that
  // the error is at `pub`.
  EXPECT_NE(errors[0].first, e->call_site);
  EXPECT_EQ(errors[1].message, testing::kUnsupportedMsg);
  EXPECT_EQ(errors[1].first, e->call_site);
  EXPECT_EQ(e->output.tree_count(), 16u) << render(e->output);
}

// `const fn bad` is rejected while its copy is being rewritten, and the error takes only that
// function's place. Unlike a malformed marker, it leaves both modules in the output, with one
// error in each.
TEST(Specialize, FunctionErrorsStayInsideTheirCopy) {
  auto e = specialize(R"("sse2", "avx2")", "mod m { const fn bad() {} fn good() {} }");
  EXPECT_EQ(find_compile_errors(e->output).size(), 2u);
  const std::string out = render(e->output);
  EXPECT_NE(out.find("mod m_sse2"), std::string::npos);
  EXPECT_NE(out.find("mod m_avx2"), std::string::npos);
}

// The dot is replaced only in the module name. The marker `sse4.2` still matches the second copy,
// and `enable` gets `sse4.2,popcnt`, while the `sse2` copy loses the constant.
TEST(Specialize, DottedFeatureNamesTheCopyAndMatchesItsMarkers) {
  auto e = specialize(R"("sse2", "sse4.2, popcnt")",
                      R"(mod m { #[for_target_feature("sse4.2")] const A: u8 = 1; fn f() {} })");
  expect_expansion(*e, R"(
      mod m_sse2 { #[inline(always)] fn f() { #[target_feature(enable = "sse2")]
         fn _impl_f() {} unsafe { _impl_f() } } }
      mod m_sse4_2_popcnt { const A: u8 = 1; #[inline(always)] fn f() {
        #[target_feature(enable = "sse4.2,popcnt")] 
        fn _impl_f() {} unsafe { _impl_f() } } })");
}

// No copy has the feature `x`, so a marker read at the top level would be an error here. Plain
// unchanged output shows that neither the nested module nor the impl is searched.
TEST(Specialize, MarkersAreCheckedOnlyOnItemsDirectlyInside) {
  // Markers are read only there; deeper ones are left as written.
  const char* module = R"(mod m { mod n { #[for_target_feature("x")] struct A; }
                                  impl S { #[for_target_feature("x")] const C: u8 = 1; } })";
  auto e = specialize(R"("avx2")", module);
  expect_expansion(*e, R"(mod m_avx2 { mod n { #[for_target_feature("x")] struct A; }
                                       impl S { #[for_target_feature("x")] const C: u8 = 1; } })");
}

// Items passed through `$0` sit in an invisible group inside the module, and the check for
// unmatched markers has to enter it. The macro is called directly because such a group cannot be
// written as source text.
TEST(Specialize, MarkersOfForwardedItemsAreChecked) {
  testing::Source src;
  const TokenStream args = src.lex(R"("sse2", "avx2")");
  const TokenStream item =
      testing::with_fragments(src, "mod m { $0 }", {"#[for_target_feature(\"avx\")] struct A;"});
  ExpandContext cx{src.arena(), src.call_site()};
  const TokenStream out = unsafe_target_feature_specialize(cx, args, item);
  const auto errors = find_compile_errors(out);
  ASSERT_EQ(errors.size(), 1u) << render(out);
  EXPECT_EQ(errors[0].message, "no copy has the feature `avx` (the copies' features: sse2, avx2)");
  // Eight trees are exactly one error, so no copy is emitted beside it.
  EXPECT_EQ(out.tree_count(), 8u) << render(out);
}

// Every marker that no copy matches is reported in one expansion, each at
// its string in source order, and nothing else is emitted.
TEST(Specialize, EveryUnmatchedMarkerIsReported) {
  auto e = specialize(R"("sse2", "avx2")", R"(mod m {
      #[for_target_feature("avx")] fn a() {}
      #[for_target_feature("sse2")] fn b() {}
      #[for_target_feature("AVX2")] #[for_target_feature("sse3")] struct C; })");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 3u) << render(e->output);
  const struct {
    const char* feature;
    std::uint32_t line, column;
  } want[] = {{"avx", 2, 28}, {"AVX2", 4, 28}, {"sse3", 4, 58}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(errors[i].message, std::string("no copy has the feature `") + want[i].feature +
                                     "` (the copies' features: sse2, avx2)");
    const auto pos = e->src.begin(errors[i].first);
    EXPECT_EQ(pos.line, want[i].line) << want[i].feature;
    EXPECT_EQ(pos.column, want[i].column) << want[i].feature;
  }
  EXPECT_EQ(e->output.tree_count(), 3 * 8u) << render(e->output);
}

class SpecializeItemError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SpecializeItemError, IsTheWholeOutput) {
  const ErrorCase& c = GetParam();
  // The temporary expansion lives until the end of this full expression, so it outlasts the check
  // that reads it.
  expect_only_error(*specialize(c.args, c.item), c.message, c.line, c.column);
}

// Positions refer to two separate sources: errors about arguments and copy names point into the
// argument text, the others into the module text. The cases also fix an order of checks: arguments
// before the item's kind, copy names before markers, and unmatched markers before malformed ones.
// The feature list in a message has each name once, in order of first use: `"avx2", "avx2, fma",
// conditional("avx512f", never), "fma"` gives `avx2, fma, avx512f`.
const ErrorCase kItemErrors[] = {
    {"function", R"("avx2")", "#[a] pub fn f() {}", "expected `mod`", 1, 10},
    {"struct", R"("avx2")", "struct S;", "expected `mod`", 1, 1},
    {"impl", R"("avx2")", "unsafe impl S {}", "expected `mod`", 1, 8},
    {"arguments_are_checked_first", "x", "struct S;", "expected string literal", 1, 1},
    {"copy_name_with_a_hyphen_after_a_dot", R"("sse2", "sse4.1-x")", "mod simd { fn f() {} }",
     "`simd_sse4_1-x` is not a valid module name: feature strings used by "
     "unsafe_target_feature_specialize may hold only identifier characters, commas and spaces",
     1, 9},
    // A marker no copy matches would drop its item from every copy.
    {"marker_matching_no_copy", R"("sse2", "avx2")",
     "mod m { struct Buf;\n #[for_target_feature(\"AVX2\")] impl Drop for Buf { fn drop(&mut self) {} } }",
     "no copy has the feature `AVX2` (the copies' features: sse2, avx2)", 2, 23},
    {"marker_holding_a_comma_is_no_single_feature", R"("sse2", "avx2,fma")",
     "mod m {\n#[for_target_feature(\"avx2,fma\")] fn f() {} }",
     "no copy has the feature `avx2,fma` (the copies' features: sse2, avx2, fma)", 2, 22},
    {"features_listed_once_conditional_ones_included",
     R"("avx2", "avx2, fma", conditional("avx512f", never), "fma")",
     "mod m {\n#[for_target_feature(\"sse2\")] const A: u8 = 1; }",
     "no copy has the feature `sse2` (the copies' features: avx2, fma, avx512f)", 2, 22},
    {"marker_value_is_not_trimmed", R"("avx2")", "mod m {\n#[for_target_feature(\" avx2\")] struct A; }",
     "no copy has the feature ` avx2` (the copies' features: avx2)", 2, 22},
    {"every_marker_of_an_item_is_checked", R"("avx2", "fma")",
     "mod m {\n#[for_target_feature(\"avx2\")] #[for_target_feature(\"fam\")] struct A; }",
     "no copy has the feature `fam` (the copies' features: avx2, fma)", 2, 52},
    {"checked_before_malformed_markers_are_reported", R"("avx2", "fma")",
     "mod m { #[for_target_feature(x)] struct A;\n#[for_target_feature(\"sse\")] struct B; }",
     "no copy has the feature `sse` (the copies' features: avx2, fma)", 2, 22},
    {"invalid_copy_name_is_reported_first", R"("avx-2")", "mod m { #[for_target_feature(\"x\")] struct A; }",
     "`m_avx-2` is not a valid module name: feature strings used by "
     "unsafe_target_feature_specialize may hold only identifier characters, commas and spaces",
     1, 1},
    {"copy_name_with_a_tab", "conditional(\"a\\tb\", x)", "mod simd {}",
     "`simd_a\tb` is not a valid module name: feature strings used by "
     "unsafe_target_feature_specialize may hold only identifier characters, commas and spaces",
     1, 13},
};

INSTANTIATE_TEST_SUITE_P(Specialize, SpecializeItemError, ::testing::ValuesIn(kItemErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tfwrap
