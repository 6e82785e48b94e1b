// Rewriting free functions through the `unsafe_target_feature` body.
// Expected outputs are Rust text compared token by token, spacing included: a
// generated `::` ends with an alone `:`, hence `:: <` in a turbofish.
#include <gtest/gtest.h>

#include "compile_error.hpp"
#include "expand_support.hpp"
#include "rewrite/item.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::ErrorCase;
using testing::expect_only_error;
using testing::find_compile_errors;
using testing::render;
using testing::Source;

using testing::kReceiverMsg;
using testing::kUnsupportedMsg;

// Runs `unsafe_target_feature` on argument and item text and checks the tokens that come back:
// text and spacing against templates, errors by message and position, and the spans given to
// generated tokens. `expand` serves the table suites and many single tests; its result keeps the
// output, the source that resolves spans to columns and the call-site span together, so it must
// stay alive while tokens are inspected. The span tests walk the flat token run, where a group
// token is directly followed by its contents. Tests of inputs that text cannot express, or of
// single building blocks, call `process_item`, the macro entry, `print_compile_error` or
// `is_path_eq` directly.
std::unique_ptr<testing::Expansion> expand(std::string_view args, std::string_view item) {
  return testing::run_macro(unsafe_target_feature, args, item);
}

// `args` is the text between the attribute's parentheses and `item` the annotated item. `expected`
// is lexed like real input, so its line breaks and doubled blanks are free, but the blank in `::
// <` is not: written tight, the second colon would lex as joint and no longer match the generated
// one.
struct RewriteCase {
  const char* name;
  const char* args;
  const char* item;
  const char* expected;
};

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// The template is lexed into a `Source` of its own, so its spans have nothing to do with those of
// the output. The comparison therefore covers rendered text and spacing alone, and a change that
// only moves spans passes here; the `RewriteSpans` tests catch those.
TEST_P(RewriteTest, ExpandsToTemplate) {
  const RewriteCase& c = GetParam();
  auto e = expand(c.args, c.item);
  Source expected;
  EXPECT_EQ(render(e->output), render(expected.lex(c.expected)));
  EXPECT_TRUE(find_compile_errors(e->output).empty());
}

// A safe function becomes an `#[inline(always)]` shell around an `_impl_` function that holds the
// body and the feature, called in an `unsafe` block. In the first case the wildcard at index 1
// turns into `__arg_1__` in the outer signature and the call but stays `_` inside, and `T` goes
// into the turbofish. An `unsafe fn` only gains the attribute, which is why tuple patterns, `...`,
// `const`, an ABI and `#[must_use]` are accepted there although `kErrors` rejects them on safe
// functions.
const RewriteCase kRewrites[] = {
    {.name = "worked_example_sum",
     .args = R"("avx2")",
     .item = "#[inline] pub fn sum<T: Copy>(xs: &[T], _: u32) -> T where T: Default { xs[0] }",
     .expected = R"(#[inline(always)] pub fn sum<T: Copy>(xs: &[T], __arg_1__: u32) -> T where T: Default {
         #[target_feature(enable = "avx2")]  #[inline]
         fn _impl_sum<T: Copy>(xs: &[T], _: u32) -> T where T: Default { xs[0] }
         unsafe { _impl_sum:: <T>(xs, __arg_1__) } })"},
    {.name = "no_parameters",
     .args = R"("avx2")",
     .item = "fn f() { 1 }",
     .expected = R"(#[inline(always)] fn f() { #[target_feature(enable = "avx2")] 
         fn _impl_f() { 1 } unsafe { _impl_f() } })"},
    {.name = "unsafe_fn_only_gains_attribute",
     .args = R"("avx2")",
     .item = R"(#[must_use] pub const unsafe extern "C" fn f((a, b): (u8, u8), x: ...) {})",
     .expected = R"(#[target_feature(enable = "avx2")] #[must_use]
         pub const unsafe extern "C" fn f((a, b): (u8, u8), x: ...) {})"},
    {.name = "unsafe_fn_keeps_inner_attribute_in_body",
     .args = R"("avx2")",
     .item = "unsafe fn f() { #![allow(unused)] 1 }",
     .expected = R"(#[target_feature(enable = "avx2")] unsafe fn f() { #![allow(unused)] 1 })"},
    {.name = "identifier_patterns_reduce_to_names",
     .args = R"("avx2")",
     .item = "fn f(ref a: u8, mut b: u8, c @ _: u8) -> u8 { b }",
     .expected = R"(#[inline(always)] fn f(a: u8, b: u8, c: u8) -> u8 {
         #[target_feature(enable = "avx2")] 
         fn _impl_f(ref a: u8, mut b: u8, c @ _: u8) -> u8 { b }
         unsafe { _impl_f(a, b, c) } })"},
    {.name = "wildcards_named_by_position",
     .args = R"("avx2")",
     .item = "fn f(_: u8, _: u16) {}",
     .expected = R"(#[inline(always)] fn f(__arg_0__: u8, __arg_1__: u16) {
         #[target_feature(enable = "avx2")]  fn _impl_f(_: u8, _: u16) {}
         unsafe { _impl_f(__arg_0__, __arg_1__) } })"},
    // Items are not hygienic: the inner function's name is one the input
    // never spells, so a parameter or a name the body reaches keeps its
    // meaning.
    {.name = "inner_name_avoids_a_parameter_of_that_name",
     .args = R"("avx2")",
     .item = "fn f(_impl_f: u16) -> u16 { _impl_f }",
     .expected = R"(#[inline(always)] fn f(_impl_f: u16) -> u16 {
         #[target_feature(enable = "avx2")] fn _impl_f_1(_impl_f: u16) -> u16 { _impl_f }
         unsafe { _impl_f_1(_impl_f) } })"},
    {.name = "inner_name_avoids_every_spelled_variant",
     .args = R"("avx2")",
     .item = "fn f() { _impl_f(); { _impl_f_1(); } let _impl_f_3 = 0; }",
     .expected = R"(#[inline(always)] fn f() {
         #[target_feature(enable = "avx2")] fn _impl_f_2() { _impl_f(); { _impl_f_1(); } let _impl_f_3 = 0; }
         unsafe { _impl_f_2() } })"},
    // The compiler's printed text of the item is what the bridge reads the
    // names from: words in literals and doc comments count too.
    {.name = "inner_name_avoids_a_word_in_a_doc_comment",
     .args = R"("avx2")",
     .item = "/// calls _impl_f\nfn f() {}",
     .expected = R"(#[inline(always)] #[doc = " calls _impl_f"] fn f() {
         #[target_feature(enable = "avx2")] fn _impl_f_1() {} unsafe { _impl_f_1() } })"},
    // `_impl__mm_splat` would be no snake case to rustc.
    {.name = "leading_underscores_of_the_name_are_left_out",
     .args = R"("avx2")",
     .item = "fn __mm_splat(x: u8) -> u8 { x }",
     .expected = R"(#[inline(always)] fn __mm_splat(x: u8) -> u8 {
         #[target_feature(enable = "avx2")] fn _impl_mm_splat(x: u8) -> u8 { x }
         unsafe { _impl_mm_splat(x) } })"},
    // Clippy reports `too_many_arguments` at the user's function already.
    {.name = "more_parameters_than_clippy_allows",
     .args = R"("avx2")",
     .item = "fn f(a: u8, b: u8, c: u8, d: u8, e: u8, f: u8, g: u8, h: u8) {}",
     .expected = R"(#[inline(always)] fn f(a: u8, b: u8, c: u8, d: u8, e: u8, f: u8, g: u8, h: u8) {
         #[target_feature(enable = "avx2")] #[allow(clippy::too_many_arguments)]
         fn _impl_f(a: u8, b: u8, c: u8, d: u8, e: u8, f: u8, g: u8, h: u8) {}
         unsafe { _impl_f(a, b, c, d, e, f, g, h) } })"},
    {.name = "kept_attributes_stay_outside_in_order",
     .args = R"("avx2")",
     .item = "/// Docs.\n#[allow(dead_code)] #[inline(always)] #[deny(unused)] #[cfg(all())] "
             "#[rustfmt::skip] fn f() {}",
     .expected = R"(#[inline(always)] #[doc = " Docs."] #[allow(dead_code)] #[deny(unused)]
         #[cfg(all())] #[rustfmt::skip] fn f() { #[target_feature(enable = "avx2")]  #[inline]
         fn _impl_f() {} unsafe { _impl_f() } })"},
    {.name = "test_guard_precedes_kept_attributes",
     .args = R"("avx2")",
     .item = "#[allow(x)] #[test] fn t() {}",
     .expected = R"(#[inline(always)] #[cfg(target_feature = "avx2")] #[allow(x)] #[test] fn t() {
         #[target_feature(enable = "avx2")]  fn _impl_t() {} unsafe { _impl_t() } })"},
    {.name = "test_guard_with_several_features_tests_each",
     .args = R"("avx2, fma")",
     .item = "#[test] fn t() {}",
     .expected = R"(#[inline(always)] #[cfg(all(target_feature = "avx2", target_feature = "fma"))]
         #[test] fn t() { #[target_feature(enable = "avx2,fma")]  fn _impl_t() {}
         unsafe { _impl_t() } })"},
    {.name = "inline_always_in_any_delimiter_or_with_leading_colons",
     .args = R"("avx2")",
     .item = "#[inline{always}] #[::inline[always]] #[::rustfmt::skip] fn f() {}",
     .expected = R"(#[inline(always)] #[::rustfmt::skip] fn f() { #[target_feature(enable = "avx2")]
          #[inline] fn _impl_f() {} unsafe { _impl_f() } })"},
    {.name = "inner_test_attribute_gets_the_guard",
     .args = R"("avx2")",
     .item = "fn t() { #![test] }",
     .expected = R"(#[inline(always)] #[cfg(target_feature = "avx2")] #[test] fn t() {
         #[target_feature(enable = "avx2")]  fn _impl_t() {}
         unsafe { _impl_t() } })"},
    {.name = "raw_feature_string_kept_as_written",
     .args = R"(r"avx2")",
     .item = "fn f() {}",
     .expected = R"(#[inline(always)] fn f() { #[target_feature(enable = r"avx2")] 
         fn _impl_f() {} unsafe { _impl_f() } })"},
    {.name = "turbofish_names_type_and_const_parameters_only",
     .args = R"("avx2")",
     .item = "fn f<'a, T: 'a + Copy, const N: usize>(x: &'a [T; N]) -> &'a T { &x[0] }",
     .expected = R"(#[inline(always)] fn f<'a, T: 'a + Copy, const N: usize>(x: &'a [T; N]) -> &'a T {
         #[target_feature(enable = "avx2")] 
         fn _impl_f<'a, T: 'a + Copy, const N: usize>(x: &'a [T; N]) -> &'a T { &x[0] }
         unsafe { _impl_f:: <T, N>(x) } })"},
    {.name = "lifetimes_only_give_no_turbofish",
     .args = R"("avx2")",
     .item = "fn f<'a>(x: &'a u8) -> &'a u8 { x }",
     .expected = R"(#[inline(always)] fn f<'a>(x: &'a u8) -> &'a u8 {
         #[target_feature(enable = "avx2")]  fn _impl_f<'a>(x: &'a u8) -> &'a u8 { x }
         unsafe { _impl_f(x) } })"},
    {.name = "defaults_dropped_lifetimes_first",
     .args = R"("avx2")",
     .item = "fn f<T: Copy = u8, 'a>() {}",
     .expected = R"(#[inline(always)] fn f<'a, T: Copy>() { #[target_feature(enable = "avx2")] 
         fn _impl_f<'a, T: Copy>() {} unsafe { _impl_f:: <T>() } })"},
    {.name = "raw_name_keeps_prefix_generated_names_drop_it",
     .args = R"("avx2")",
     .item = "pub fn r#try(x: u8) -> u8 { x }",
     .expected = R"(#[inline(always)] pub fn r#try(x: u8) -> u8 { #[target_feature(enable = "avx2")] 
         fn _impl_try(x: u8) -> u8 { x } unsafe { _impl_try(x) } })"},
    {.name = "kept_inner_attribute_moves_out_in_outer_form",
     .args = R"("avx2")",
     .item = "fn f() { #![allow(unused)] #![inline] 1 }",
     .expected = R"(#[inline(always)] #[allow(unused)] fn f() { #[target_feature(enable = "avx2")] 
         #[inline] fn _impl_f() { 1 } unsafe { _impl_f() } })"},
    {.name = "self_in_body_only_is_a_plain_function",
     .args = R"("avx2")",
     .item = "fn new() -> u8 { impl S { fn s() -> Self { Self } } 1 }",
     .expected = R"(#[inline(always)] fn new() -> u8 { #[target_feature(enable = "avx2")] 
         fn _impl_new() -> u8 { impl S { fn s() -> Self { Self } } 1 } unsafe { _impl_new() } })"},
    {.name = "unsafe_fn_naming_self_has_no_inner_function",
     .args = R"("avx2")",
     .item = "unsafe fn new(x: Self) -> Self { x }",
     .expected = R"(#[target_feature(enable = "avx2")] unsafe fn new(x: Self) -> Self { x })"},
    {.name = "repeated_inline_and_where_clause",
     .args = R"("sse4.1")",
     .item = "#[inline] #[inline(always)] pub(crate) fn f<T>(t: T) where T: Copy, { }",
     .expected = R"(#[inline(always)] pub(crate) fn f<T>(t: T) where T: Copy, {
         #[target_feature(enable = "sse4.1")]  #[inline] fn _impl_f<T>(t: T) where T: Copy, { }
         unsafe { _impl_f:: <T>(t) } })"},
};

// The case name becomes part of the gtest name, so it must be unique within the table and made of
// letters, digits and underscores; a duplicate or another character aborts the run at
// registration.
INSTANTIATE_TEST_SUITE_P(Functions, RewriteTest, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

// An error replaces the whole output (`ErrorCase`).

class RewriteErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The expansion is a temporary that lives until the end of the full expression, so the helper can
// still resolve the error's span through the source it owns. An error from the table is expected
// to be the only one, even where the input breaks several rules at once.
TEST_P(RewriteErrorTest, ReportsAtSpan) {
  const ErrorCase& c = GetParam();
  // Nothing of the item survives: the output is the error alone.
  expect_only_error(*expand(c.args, c.item), c.message, c.line, c.column);
}

// Line and column count from 1 within the text that holds the bad token, the argument or the item;
// an empty argument has no token to point at and expects 0, 0. The mixed cases fix the order of
// checks: argument, item kind, qualifiers, parameters, `Self` in the signature, then attributes.
// So `#[must_use] fn f() -> Self {}` reports the `Self` at column 23, not the attribute at column
// 1. A plain receiver is reported at its first token, but `self: Box<Self>` at its colon, column
// 10.
const ErrorCase kErrors[] = {
    // The argument: exactly one string literal.
    {"no_arguments", "", "fn f() {}", "unexpected end of input, expected string literal", 0, 0},
    {"identifier_argument", "avx2", "fn f() {}", "expected string literal", 1, 1},
    {"byte_string_argument", R"(b"avx2")", "fn f() {}", "expected string literal", 1, 1},
    {"group_argument", R"(  ("avx2"))", "fn f() {}", "expected string literal", 1, 3},
    {"two_arguments", R"("avx2", "fma")", "fn f() {}", "unexpected token", 1, 7},
    {"bad_argument_wins_over_bad_item", "avx2", "struct S;", "expected string literal", 1, 1},
    // The item: exactly one item.
    {"extra_item", R"("avx2")", "fn f() {}\nfn g() {}", "unexpected token", 2, 1},
    // Item kinds the annotated item may not be.
    {"struct", R"("avx2")", "struct S;", kUnsupportedMsg, 1, 1},
    {"struct_with_attribute", R"("avx2")", "#[derive(Clone)]\npub struct S;", kUnsupportedMsg, 1, 1},
    {"pub_struct", R"("avx2")", "pub struct S;", kUnsupportedMsg, 1, 1},
    {"use", R"("avx2")", "use a::b;", kUnsupportedMsg, 1, 1},
    {"trait", R"("avx2")", "trait T { fn f(); }", kUnsupportedMsg, 1, 1},
    {"macro_rules", R"("avx2")", "macro_rules! m { () => {} }", kUnsupportedMsg, 1, 1},
    {"const_item", R"("avx2")", "const A: u8 = 1;", kUnsupportedMsg, 1, 1},
    {"enum", R"("avx2")", "  enum E { A }", kUnsupportedMsg, 1, 3},
    {"extern_crate", R"("avx2")", "pub extern crate core;", kUnsupportedMsg, 1, 1},
    {"foreign_block", R"("avx2")", "#[link(name = \"m\")]\nextern \"C\" { fn f(); }",
     kUnsupportedMsg, 1, 1},
    {"macro_invocation", R"("avx2")", "  m!(x);", kUnsupportedMsg, 1, 3},
    {"static", R"("avx2")", "pub(crate) static mut S: u8 = 1;", kUnsupportedMsg, 1, 1},
    {"trait_alias", R"("avx2")", "trait T = Copy;", kUnsupportedMsg, 1, 1},
    {"type_alias", R"("avx2")", "type T = u8;", kUnsupportedMsg, 1, 1},
    {"union", R"("avx2")", "union U { a: u8 }", kUnsupportedMsg, 1, 1},
    {"function_without_body", R"("avx2")", "  fn f();", kUnsupportedMsg, 1, 3},
    // Qualifiers, in order.
    {"const_fn", R"("avx2")", "pub const fn f() {}", kUnsupportedMsg, 1, 5},
    {"async_fn", R"("avx2")", "async fn f() {}", kUnsupportedMsg, 1, 1},
    {"extern_fn", R"("avx2")", R"(extern "C" fn f() {})", kUnsupportedMsg, 1, 1},
    {"const_before_async", R"("avx2")", "const async fn f() {}", kUnsupportedMsg, 1, 1},
    {"async_before_abi", R"("avx2")", "async extern fn f() {}", kUnsupportedMsg, 1, 1},
    {"variadic_dots", R"("avx2")", "fn f(x: u8, ...) {}", kUnsupportedMsg, 1, 13},
    {"variadic_named", R"("avx2")", "fn f(x: u8, args: ...) {}", kUnsupportedMsg, 1, 13},
    {"variadic_attribute", R"("avx2")", "fn f(x: u8, #[a] ...) {}", kUnsupportedMsg, 1, 13},
    {"qualifier_before_bad_parameter", R"("avx2")", "const fn f((a, b): u8) {}",
     kUnsupportedMsg, 1, 1},
    // Receivers and patterns.
    {"ref_self_outside_impl", R"("avx2")", "fn f(&self) {}", kReceiverMsg, 1, 6},
    {"self_outside_impl", R"("avx2")", "fn f(self) {}", kReceiverMsg, 1, 6},
    {"mut_self_outside_impl", R"("avx2")", "fn f(mut self) {}", kReceiverMsg, 1, 6},
    {"typed_self", R"("avx2")", "fn f(self: Box<Self>) {}", kUnsupportedMsg, 1, 10},
    {"receiver_attribute", R"("avx2")", "fn f(#[a] &self) {}", kUnsupportedMsg, 1, 6},
    {"tuple_pattern", R"("avx2")", "fn f(x: u8, (a, b): (u8, u8)) {}", kUnsupportedMsg, 1, 13},
    {"reference_pattern", R"("avx2")", "fn f(&x: &u8) {}", kUnsupportedMsg, 1, 6},
    {"parameter_attribute", R"("avx2")", "fn f(#[cfg(x)] a: u8) {}", kUnsupportedMsg, 1, 6},
    {"bad_parameter_before_bad_attribute", R"("avx2")", "#[must_use] fn f((a, b): u8) {}",
     kUnsupportedMsg, 1, 18},
    // `Self` in the signature of a function without its impl, at the first
    // one in source order, after the qualifier and parameter checks.
    {"self_return_type", R"("avx2")", "fn new() -> Self { Self }", kReceiverMsg, 1, 13},
    {"self_return_path", R"("avx2")", "fn f() -> Self::Output {}", kReceiverMsg, 1, 11},
    {"self_parameter_type_in_groups", R"("avx2")", "fn f(a: u8, b: (u8, [Option<Self>; 2])) {}",
     kReceiverMsg, 1, 29},
    {"self_in_macro_type", R"("avx2")", "fn f(a: m!(Self)) {}", kReceiverMsg, 1, 12},
    {"self_generic_bound_first", R"("avx2")", "fn f<T: PartialEq<Self>>(t: Self) {}", kReceiverMsg,
     1, 19},
    {"self_generic_default", R"("avx2")", "fn f<T = Self>() {}", kReceiverMsg, 1, 10},
    {"self_const_parameter_type", R"("avx2")", "fn f<const N: Self>() {}", kReceiverMsg, 1, 15},
    {"self_parameter_before_return", R"("avx2")", "fn f(x: Self) -> Self {}", kReceiverMsg, 1, 9},
    {"self_in_where_clause", R"("avx2")", "fn f<T>(t: T) -> u8\nwhere\n    T: Into<Self> {}",
     kReceiverMsg, 3, 13},
    {"qualifier_before_self", R"("avx2")", "const fn f() -> Self {}", kUnsupportedMsg, 1, 1},
    {"receiver_before_self", R"("avx2")", "fn f(&self) -> Self {}", kReceiverMsg, 1, 6},
    {"typed_receiver_before_self", R"("avx2")", "fn f(self: Self) {}", kUnsupportedMsg, 1, 10},
    {"bad_parameter_before_self", R"("avx2")", "fn f((a, b): Self) {}", kUnsupportedMsg, 1, 6},
    {"self_before_bad_attribute", R"("avx2")", "#[must_use] fn f() -> Self {}", kReceiverMsg, 1, 23},
    // Attributes outside the routing table.
    {"inline_never", R"("avx2")", "#[inline] #[inline(never)] fn f() {}", kUnsupportedMsg, 1, 11},
    {"inline_always_trailing_comma", R"("avx2")", "#[inline(always, )] fn f() {}",
     kUnsupportedMsg, 1, 1},
    {"doc_list", R"("avx2")", "#[doc(hidden)] fn f() {}", kUnsupportedMsg, 1, 1},
    {"warn", R"("avx2")", "#[warn(unused)] fn f() {}", kUnsupportedMsg, 1, 1},
    {"must_use", R"("avx2")", "#[must_use] fn f() {}", kUnsupportedMsg, 1, 1},
    {"cfg_attr", R"("avx2")", "#[cfg_attr(a, inline)] fn f() {}", kUnsupportedMsg, 1, 1},
    {"test_list", R"("avx2")", "#[test(x)] fn f() {}", kUnsupportedMsg, 1, 1},
    {"second_invocation", R"("avx2")", "#[unsafe_target_feature(\"fma\")] fn f() {}",
     kUnsupportedMsg, 1, 1},
    {"inline_with_arguments_path", R"("avx2")", "#[inline::<T>] fn f() {}", kUnsupportedMsg, 1, 1},
    {"rejected_inner_attribute", R"("avx2")", "fn f() { #![warn(x)] }", kUnsupportedMsg, 1, 10},
    {"inline_empty_list", R"("avx2")", "#[inline()] fn f() {}", kUnsupportedMsg, 1, 1},
    {"inline_name_value", R"("avx2")", "#[inline = \"always\"] fn f() {}", kUnsupportedMsg, 1, 1},
    {"allow_path_form", R"("avx2")", "#[allow] fn f() {}", kUnsupportedMsg, 1, 1},
    {"doc_path_form", R"("avx2")", "#[doc] fn f() {}", kUnsupportedMsg, 1, 1},
    {"cfg_name_value", R"("avx2")", "#[cfg = \"x\"] fn f() {}", kUnsupportedMsg, 1, 1},
    {"rustfmt_skip_list", R"("avx2")", "#[rustfmt::skip(x)] fn f() {}", kUnsupportedMsg, 1, 1},
    {"test_under_a_longer_path", R"("avx2")", "#[core::prelude::v1::test] fn f() {}",
     kUnsupportedMsg, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Functions, RewriteErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// This is a plain `TEST` under the name of the parameterised suite. The two do not clash, because
// gtest registers the table's cases as `Functions/RewriteErrorTest`.
TEST(RewriteErrorTest, EmptyItemMessageListsItemForms) {
  // The exact list is the parser's; it must name what an item can start with.
  auto e = expand(R"("avx2")", "");
  const auto errors = find_compile_errors(e->output);
  // Stops the test before `errors[0]` is read, should the output hold no error at all.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].message.starts_with("unexpected end of input, expected ")) << errors[0].message;
}

// The outer function is made of the user's own `fn`, name, parentheses and
// braces, so rustc and clippy place a lint about the whole function (missing
// docs, dead code, too many arguments) at the user's function, as they would
// without the attribute. The inner function's `unsafe fn` and parentheses are
// the call site's: lints about an item skip it, since it is macro output. Its
// name keeps the user's span, which makes a signature error such as a
// missing lifetime identical in both signatures (rustc shows it once).
TEST(RewriteSpans, OuterFunctionIsTheUsersInnerFunctionTheCallSites) {
  const char* item = "pub fn sum(xs: u8, _: u32) {}";
  //                  1   5  8  11       20      28
  auto e = expand(R"("avx2")", item);
  const auto flat = e->output.flat();
  // The argument and the item each start at column 1 of their own text, so a column alone does not
  // say which of the two a token came from. The `pub` and the feature literal are both expected at
  // column 1 below.
  auto column = [&](const Token& t) { return e->src.begin(t.span).column; };
  // Top-level trees of the output: `#`, `[inline(always)]`, `pub`, `fn`,
  // `sum`, `(...)`, `{...}`.
  std::vector<const Token*> top;
  // `tree_size()` counts a token together with everything inside it, so each step lands on the
  // next sibling. Advancing by one instead would descend into `[inline(always)]` and shift all the
  // indices used below.
  for (std::size_t i = 0; i < flat.size(); i += flat[i].tree_size()) top.push_back(&flat[i]);
  // Has to be an `ASSERT`: the checks below index `top` up to 6, and rendering the output shows
  // which tree is extra or absent.
  ASSERT_EQ(top.size(), 7u) << render(e->output);
  EXPECT_EQ(top[0]->span, e->call_site);  // the `#` of `#[inline(always)]`
  EXPECT_EQ(column(*top[2]), 1u);         // pub
  EXPECT_EQ(column(*top[3]), 5u);         // fn
  EXPECT_EQ(top[3]->text, "fn");
  EXPECT_EQ(column(*top[4]), 8u);  // sum
  ASSERT_TRUE(top[5]->is_group(Delimiter::Parenthesis));
  EXPECT_EQ(column(*top[5]), 11u);
  ASSERT_TRUE(top[6]->is_group(Delimiter::Brace));
  EXPECT_EQ(column(*top[6]), 28u);

  // Inside the outer body: `#`, `[target_feature(..)]`, `fn`, `_impl_sum`,
  // `(...)`, `{}`, `unsafe`, `{...}`.
  std::vector<const Token*> body;
  // The pointers in `top` point into one contiguous run, so pointer arithmetic from the brace
  // token reaches its contents. The walk starts one past the brace and stops where its tree ends;
  // the end pointer is compared but not read, as the outer body is the last tree and it lies past
  // the run.
  const Token* const body_end = top[6] + top[6]->tree_size();
  for (const Token* t = top[6] + 1; t < body_end; t += t->tree_size()) body.push_back(t);
  ASSERT_EQ(body.size(), 8u) << render(e->output);
  EXPECT_EQ(body[0]->span, e->call_site);  // the `#` of the target_feature
  EXPECT_EQ(body[2]->span, e->call_site);  // fn
  EXPECT_EQ(body[3]->text, "_impl_sum");
  EXPECT_EQ(body[3]->span, top[4]->span);  // named after the function, at its name
  ASSERT_TRUE(body[4]->is_group(Delimiter::Parenthesis));
  EXPECT_EQ(body[4]->span, e->call_site);
  ASSERT_TRUE(body[5]->is_group(Delimiter::Brace));
  // The inner body and the outer braces both carry the position of the one `{}` in the input,
  // hence column 28 in both checks.
  EXPECT_EQ(column(*body[5]), 28u);  // the body itself, where its errors are
  EXPECT_EQ(body[6]->span, e->call_site);  // the `unsafe` of the call

  // `__arg_1__` occurs in the outer signature and again in the call, while the inner signature
  // keeps `_`. The loop has no `break`, so the later one, the call's argument, is the token whose
  // column is checked.
  const Token* wildcard = nullptr;
  for (const Token& t : flat)
    if (t.is_ident() && t.text == "__arg_1__") wildcard = &t;
  ASSERT_TRUE(wildcard);
  EXPECT_EQ(column(*wildcard), 20u);  // the `_`
  // Without a test guard the output holds a single literal, the one after `enable =`, so the
  // search needs no further condition.
  const Token* feature = nullptr;
  for (const Token& t : flat)
    if (t.is_literal()) feature = &t;
  ASSERT_TRUE(feature);
  EXPECT_EQ(column(*feature), 1u);  // the input literal itself
}

// With two features the guard tests each one separately, so the single input literal `"avx2,fma"`
// has to yield two more. Neither piece exists as a token in the input, and the span of the whole
// string is the closest position of the user's for a message about one of them.
TEST(RewriteSpans, SplitTestGuardLiteralsTakeTheFeatureSpan) {
  auto e = expand(R"("avx2,fma")", "#[test] fn t() {}");
  const auto flat = e->output.flat();
  std::vector<const Token*> literals;
  for (const Token& t : flat)
    if (t.is_literal()) literals.push_back(&t);
  // "avx2" and "fma" in the guard, then the original in `enable = ...`.
  ASSERT_EQ(literals.size(), 3u) << render(e->output);
  // A literal's `text` is its source spelling, quotes included, hence the raw strings with quotes
  // inside.
  EXPECT_EQ(literals[0]->text, R"("avx2")");
  EXPECT_EQ(literals[1]->text, R"("fma")");
  EXPECT_EQ(literals[2]->text, R"("avx2,fma")");
  EXPECT_EQ(literals[0]->span, literals[2]->span);
  EXPECT_EQ(literals[1]->span, literals[2]->span);
  EXPECT_EQ(literals[0]->origin, kNoOrigin);  // new literals, not copies
}

// The literals are listed in output order. One feature gives two entries, the guard's and the one
// after `enable =`; two features give three, since the guard then spells each feature on its own.
struct FeatureValueCase {
  const char* args;
  /// The guard's literals, then the `enable` literal.
  std::vector<std::string> literals;
};

// The value is split at commas and each piece is trimmed. `" avx2 ,  fma "` gives `"avx2"` and
// `"fma"` for the guard, and the same pieces joined by a bare comma, `"avx2,fma"`, for `enable`. A
// string without a comma is one piece, so `"avx2 fma"` keeps its inner space and appears twice
// unchanged, and a trailing comma still adds an entry to the guard.
TEST(RewriteFeatureValues, OnlySpacesAroundCommasAreDropped) {
  const FeatureValueCase cases[] = {
      {R"("avx2")", {R"("avx2")", R"("avx2")"}},
      // rustc names the string as written, so a space inside a piece stays.
      {R"("avx2 fma")", {R"("avx2 fma")", R"("avx2 fma")"}},
      {R"("avx2, fma")", {R"("avx2")", R"("fma")", R"("avx2,fma")"}},
      {R"(" avx2 ,  fma ")", {R"("avx2")", R"("fma")", R"("avx2,fma")"}},
      {R"("avx2 fma , sse2")", {R"("avx2 fma")", R"("sse2")", R"("avx2 fma,sse2")"}},
      {R"(" avx2")", {R"("avx2")", R"("avx2")"}},
      {R"("avx2,")", {R"("avx2")", R"("")", R"("avx2,")"}},
  };
  for (const FeatureValueCase& c : cases) {
    // The item carries `#[test]` because that attribute is what brings the guard; for a plain
    // function only the `enable` literal would be there to compare.
    auto e = expand(c.args, "#[test] fn t() {}");
    std::vector<std::string> literals;
    const Token* enable = nullptr;
    for (const Token& t : e->output.flat()) {
      if (!t.is_literal()) continue;
      literals.emplace_back(t.text);
      // Overwritten at each literal, so it ends at the last one. That is the `enable` value,
      // because the guard stands on the outer function and `#[target_feature]` comes later, inside
      // its body. The pointer stays valid after the loop since the tokens belong to `e->output`.
      enable = &t;
    }
    EXPECT_EQ(literals, c.literals) << c.args;
    ASSERT_TRUE(enable) << c.args;
    // Holds for rebuilt values too: `"avx2,fma"` made from `" avx2 ,  fma "` is new text but still
    // points at the user's string at column 1.
    EXPECT_EQ(e->src.begin(enable->span).column, 1u) << c.args;
  }
}

TEST(RewriteSpans, EnableAndEqualsTakeTheFeatureSpan) {
  // rustc reports a bad feature at `enable = "..."` as a whole: with these
  // spans that is the user's string, not the attribute.
  for (const char* item : {"fn f() {}", "unsafe fn f() {}"}) {
    auto e = expand(R"("avx2 fma")", item);
    const auto flat = e->output.flat();
    const Token* enable = nullptr;
    for (const Token& t : flat)
      if (t.is_ident() && t.text == "enable") enable = &t;
    ASSERT_TRUE(enable) << render(e->output);
    // Checks the two neighbours before their spans are compared, so a change in the attribute's
    // shape fails with the rendered output and not with a puzzling span mismatch.
    ASSERT_TRUE(enable[1].is_punct('=') && enable[2].is_literal()) << render(e->output);
    EXPECT_EQ(enable->span, enable[2].span) << item;
    EXPECT_EQ(enable[1].span, enable[2].span) << item;
    // Keeps the two equalities above from passing for the wrong reason: if all three tokens
    // carried the call-site span they would still be equal to each other.
    EXPECT_NE(enable->span, e->call_site) << item;
  }
}

// An inner attribute is written `#![...]` in the body, but on the outer function it needs the form
// `#[...]`. The rewrite drops the `!` and otherwise keeps the user's tokens, so that a message
// about the attribute still points to where it was written.
TEST(RewriteSpans, InnerAttributeMovedOutKeepsItsOwnTokens) {
  auto e = expand(R"("avx2")", "fn f() { #![allow(unused)] }");
  const auto flat = e->output.flat();
  // After `#[inline(always)]` (a `#` and its bracket group) comes the moved
  // attribute: its own `#`, now alone, and no `!`.
  const std::size_t moved = flat[0].tree_size() + flat[1].tree_size();
  // Covers both reads below, `flat[moved]` and the token after it.
  ASSERT_LT(moved + 1, flat.size());
  EXPECT_TRUE(flat[moved].is_punct('#'));
  // In the input the `#` is joint, as `!` follows it directly. With the `!` gone a bracket group
  // follows, so the spacing has to be reset; a `#` copied as it was would still be joint.
  EXPECT_EQ(flat[moved].spacing, Spacing::Alone);
  EXPECT_EQ(e->src.begin(flat[moved].span).column, 10u);
  // The bracket group directly after the `#` is what shows that the `!` was removed.
  EXPECT_TRUE(flat[moved + 1].is_group(Delimiter::Bracket));
}

TEST(RewriteSpans, PatternErrorCoversTheWholeGroup) {
  auto e = expand(R"("avx2")", "fn f((a, b): (u8, u8)) {}");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u);
  // The whole `(a, b)`, columns 6 to 12, not just its opening delimiter.
  const SourceRange& range = e->src.map().range(errors[0].first);
  EXPECT_EQ(range.begin.column, 6u);
  // The end column is exclusive: the closing parenthesis of `(a, b)` is at column 11, so the range
  // ends at 12. A range made from the opening delimiter alone would end at 7.
  EXPECT_EQ(range.end.column, 12u);
}

// The macro entry reports these kinds as errors, as `kErrors` shows, so the pass-through mode is
// reached by calling `process_item` directly. The list includes a function without a body and a
// trait whose method has one: neither is rewritten, nor is anything inside the trait.
TEST(ProcessItem, PassesUnsupportedKindsThroughUnchangedAndStillRewritesFunctions) {
  Source src;
  const SpanId call_site = src.call_site();
  ExpandContext cx{src.arena(), call_site};
  const TokenStream feature_tokens = src.lex(R"("avx2")");
  const Feature feature = Feature::of(src.arena(), feature_tokens.flat()[0]);
  for (const char* text : {"#[derive(Clone)] pub struct S { a: u8 }", "use a::{b, c};",
                           "macro_rules! m { () => {} }", "fn declared();",
                           "trait T { fn f(&self) { } }"}) {
    const TokenStream input = src.lex(text);
    auto item = parse_item(input, call_site);
    ASSERT_TRUE(item.ok()) << text;
    // The item is moved out of the parse result, so `item` must not be read after this call. The
    // comparison uses `input`, the token stream it was parsed from.
    const TokenStream out = process_item(cx, feature, std::move(item).value(),
                                         Unsupported::PassThrough);
    ASSERT_EQ(out.flat_size(), input.flat_size()) << text;
    // Comparing text is not enough for punctuation, whose character is kept in `punct` and not in
    // `text`. The equal spans tie each token to its own place in the input, which also rules out
    // copies regenerated at the call site.
    for (std::size_t i = 0; i < input.flat_size(); ++i) {
      EXPECT_EQ(out.flat()[i].text, input.flat()[i].text) << text;
      EXPECT_EQ(out.flat()[i].span, input.flat()[i].span) << text;
    }
  }
  // Shows that the mode affects only what cannot be rewritten: with the same context, feature and
  // `PassThrough`, an ordinary function still gets its inner `_impl_f`.
  auto fn = parse_item(src.lex("fn f() {}"), call_site);
  ASSERT_TRUE(fn.ok());
  const TokenStream rewritten = process_item(cx, feature, std::move(fn).value(),
                                             Unsupported::PassThrough);
  EXPECT_NE(render(rewritten).find("_impl_f"), std::string::npos) << render(rewritten);
}

// A wildcard's name resolves at the mixed site, where no parameter of the
// user's reaches it: `__arg_0__` of the user's is another variable. A
// user's name starting with `_` resolves at the call site, other names keep
// their span; each in the outer signature and the call alike.
TEST(Parameters, NamesResolveWhereNoOtherNameMeetsThem) {
  // The wildcard at index 0 is named `__arg_0__`, exactly the name of the user's second parameter.
  // The outer signature then holds two parameters with the same text, which is valid only because
  // they resolve at different sites.
  auto e = expand(R"("avx2")", "fn f(_: u8, __arg_0__: u8, _x: u8, y: u8) {}");
  const auto flat = e->output.flat();
  // The names and resolutions in a parenthesised group, types left out.
  const auto names_in = [&](std::size_t head) {
    std::vector<std::pair<std::string_view, std::uint32_t>> names;
    // `size` counts the tokens inside the group without the group token itself, so the contents
    // run from `head + 1` to `head + size` inclusive.
    for (std::size_t i = head + 1; i <= head + flat[head].size; ++i) {
      const bool type = flat[i].is_ident() && flat[i].text == "u8";
      if (!flat[i].is_ident() || type) continue;
      // A span value holds an index and, above it, bits for where the name resolves. Masking the
      // index off leaves only the resolution, so the names can be compared without knowing their
      // positions; 0 means the span was left as it came.
      names.emplace_back(flat[i].text, static_cast<std::uint32_t>(flat[i].span) & ~kSpanIndexBits);
    }
    return names;
  };
  std::vector<std::size_t> parens;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    // Empty groups are left out because the filter below reads the token right after each head,
    // which for an empty group would not be part of it.
    if (flat[i].is_group(Delimiter::Parenthesis) && flat[i].size > 0) parens.push_back(i);
  }
  // The outer parameters, the inner ones, the call's arguments (the
  // attributes' parentheses skipped).
  std::vector<std::size_t> lists;
  for (std::size_t head : parens) {
    // The attributes' groups are recognised by their first word: `always` in `inline(always)` and
    // `enable` in `target_feature(enable = ...)`. What remains, in output order, is the outer
    // signature, the inner signature and the call.
    if (flat[head + 1].text != "always" && flat[head + 1].text != "enable") lists.push_back(head);
  }
  ASSERT_EQ(lists.size(), 3u) << render(e->output);
  const std::vector<std::pair<std::string_view, std::uint32_t>> want = {
      {"__arg_0__", kSpanAtMixedSite}, {"__arg_0__", kSpanAtCallSite}, {"_x", kSpanAtCallSite},
      {"y", 0}};
  EXPECT_EQ(names_in(lists[0]), want) << render(e->output);
  // The call must resolve each name just as the outer signature does, or it would pass the wrong
  // parameter or a name that is not found. `lists[1]`, the inner signature, is not compared, since
  // it keeps the user's patterns and has `_` where the others have a generated name.
  EXPECT_EQ(names_in(lists[2]), want) << render(e->output);
}

TEST(FeatureArgument, LiteralInAnInvisibleGroupIsAccepted) {
  // `macro_rules!` forwards `$f:literal` / `$f:expr` wrapped in an invisible group.
  Source src;
  const SpanId call_site = src.call_site();
  const TokenStream lit = src.lex(R"("avx2")");
  // Builds the argument stream by hand, because an invisible group has no spelling in source text
  // and `expand` takes only text. The callback fills the group, and finishing consumes the
  // builder, so each call starts a new one.
  auto args_with = [&](auto&& content) {
    TokenBuilder b(src.arena(), call_site);
    b.group(Delimiter::None, [&] { content(b); });
    return std::move(b).finish();
  };
  ExpandContext cx{src.arena(), call_site};
  const TokenStream ok = unsafe_target_feature(
      cx, args_with([&](TokenBuilder& b) { b.append(lit); }), src.lex("fn f() {}"));
  EXPECT_TRUE(find_compile_errors(ok).empty()) << render(ok);
  // The literal has to follow `enable =` in the rendered text just as it does when it is written
  // without a group.
  EXPECT_NE(render(ok).find(R"(enable = "avx2")"), std::string::npos) << render(ok);

  // Anything else in the group is still no string literal.
  const TokenStream ident = src.lex("avx2");
  // Looking through the group must not loosen the check: an identifier inside it gets the same
  // message as the bare `avx2` in `kErrors`.
  const TokenStream bad = unsafe_target_feature(
      cx, args_with([&](TokenBuilder& b) { b.append(ident); }), src.lex("fn f() {}"));
  const auto errors = find_compile_errors(bad);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "expected string literal");
}

// The form is `::core::compile_error! { "message" }`, nine tokens when flattened: seven up to the
// `!`, then the brace group and the literal inside it. The start span 7, the end span 9 and the
// builder's own span 1 all differ, so each check shows which of them a token took, and none may
// fall back to 1.
TEST(CompileErrorForm, IsTokenExact) {
  Arena arena;
  TokenBuilder out(arena, SpanId{1});
  print_compile_error(out, Error{"boom \"x\"", SpanId{7}, SpanId{9}});
  const TokenStream s = std::move(out).finish();
  const auto f = s.flat();
  ASSERT_EQ(f.size(), 9u);
  // For punctuation `text` is only a filler: the loop compares `punct` and `spacing` there, and
  // `text` for identifiers alone. The first colon of each `::` must be joint, or the pair would
  // not read as one path separator.
  const struct { TokenKind kind; char punct; const char* text; Spacing spacing; } expected[] = {
      {TokenKind::Punct, ':', "", Spacing::Joint},        {TokenKind::Punct, ':', "", Spacing::Alone},
      {TokenKind::Ident, 0, "core", Spacing::Alone},      {TokenKind::Punct, ':', "", Spacing::Joint},
      {TokenKind::Punct, ':', "", Spacing::Alone},        {TokenKind::Ident, 0, "compile_error", Spacing::Alone},
      {TokenKind::Punct, '!', "", Spacing::Alone},
  };
  // Stops before the group and the literal, which take the end span and are checked separately
  // below. With the path at the start and the group at the end, rustc can underline the whole
  // range of an error that covers several tokens.
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(f[i].kind, expected[i].kind) << i;
    // The leading `::` resolves at the call site, pointing at the start span.
    EXPECT_EQ(f[i].span, i < 2 ? resolved_at_call_site(SpanId{7}) : SpanId{7}) << i;
    if (f[i].is_punct()) {
      EXPECT_EQ(f[i].punct, expected[i].punct) << i;
      EXPECT_EQ(f[i].spacing, expected[i].spacing) << i;
    } else {
      EXPECT_EQ(f[i].text, expected[i].text) << i;
    }
  }
  EXPECT_TRUE(f[7].is_group(Delimiter::Brace));
  EXPECT_EQ(f[7].size, 1u);
  EXPECT_EQ(f[7].span, SpanId{9});
  EXPECT_EQ(f[7].close_span, SpanId{9});
  EXPECT_EQ(f[7].entire_span, SpanId{9});
  EXPECT_EQ(f[8].span, SpanId{9});
  // The quotes in the message are escaped, as the message becomes the source text of a Rust string
  // literal; unescaped, the first inner quote would end it early.
  EXPECT_EQ(f[8].text, R"("boom \"x\"")");
  EXPECT_EQ(f[8].origin, kNoOrigin);
}

struct PathCase {
  const char* attribute;  // an attribute whose path is tested
  const char* expected;
  bool matches;
};

class PathEqTest : public ::testing::TestWithParam<PathCase> {};

// The path is taken from a real parsed attribute, so the cases cover what the parser yields for
// raw identifiers, a leading `::` and path arguments. The size check makes `front()` valid and
// also shows that the text was read as exactly one attribute.
TEST_P(PathEqTest, Matches) {
  const PathCase& c = GetParam();
  Source src;
  ParseInput in(src.lex(c.attribute), src.call_site());
  auto attrs = parse_outer_attributes(in);
  ASSERT_TRUE(attrs.ok()) << attrs.error().message;
  ASSERT_EQ(attrs->size(), 1u);
  EXPECT_EQ(is_path_eq(attrs->front().path, c.expected), c.matches);
}

// Segments must agree in number and exact spelling, case and `r#` included, so neither `skip` nor
// `rustfmt` alone matches `rustfmt::skip`. A leading `::` in the attribute is ignored, but one in
// the expected text is not and matches nothing here. Arguments of the attribute, as in
// `inline(always)`, do not matter, while generic arguments on the path, as in `inline::<T>`,
// prevent a match.
const PathCase kPaths[] = {
    {"#[inline]", "inline", true},
    {"#[Inline]", "inline", false},
    {"#[inline(always)]", "inline", true},
    {"#[rustfmt::skip]", "rustfmt::skip", true},
    {"#[rustfmt::skip]", "skip", false},
    {"#[rustfmt::skip]", "rustfmt", false},
    {"#[rustfmt]", "rustfmt::skip", false},
    {"#[::rustfmt::skip]", "rustfmt::skip", true},
    {"#[inline]", "", false},
    {"#[inline]", "::inline", false},
    {"#[inline]", "inline::", false},
    {"#[a::b]", "a::::b", false},
    {"#[inline::<T>]", "inline", false},
    {"#[r#inline]", "inline", false},
    {"#[r#inline]", "r#inline", true},
    {"#[for_target_feature(\"x\")]", "for_target_feature", true},
};

// No name generator is given, so gtest numbers the cases by their position in the table, and a
// case inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Paths, PathEqTest, ::testing::ValuesIn(kPaths));

}  // namespace
}  // namespace tfwrap
