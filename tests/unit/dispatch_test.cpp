// `#[tfwrap::dispatch]` on a specialised module: the module handed on with
// its tests made plain functions, and the entry-point module beside it.
// Expected pieces are Rust text compared token by token, spacing included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand_support.hpp"

namespace tfwrap {
namespace {

using testing::find_compile_errors;
using testing::render;
using testing::run_macro;

constexpr const char* kSpecialize =
    "#[tfwrap::unsafe_target_feature_specialize(\"sse2\", \"avx2,fma\", "
    "conditional(\"avx512f\", has_avx512))]\n";

std::unique_ptr<testing::Expansion> dispatch_on(std::string_view args, std::string_view module) {
  return run_macro(dispatch, args, std::string(kSpecialize) + std::string(module));
}

/// The entry-point module: what follows the first top-level braces, which
/// close the module handed on.
TokenStream entry_module(const TokenStream& output) {
  const auto flat = output.flat();
  for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
    if (it.get()->is_group(Delimiter::Brace)) {
      const auto after =
          static_cast<std::uint32_t>(it.get() - flat.data()) + it.get()->tree_size();
      return output.slice(after, output.flat_size());
    }
  }
  return {};
}

/// The output holds no error and each of `present`; the entry-point module
/// holds none of `absent`.
void expect_pieces(const testing::Expansion& e, const std::vector<std::string>& present,
                   const std::vector<std::string>& absent) {
  const std::string out = render(e.output);
  const std::string entry = render(entry_module(e.output));
  EXPECT_TRUE(find_compile_errors(e.output).empty()) << out;
  testing::Source pieces;
  for (const std::string& p : present) {
    EXPECT_NE(out.find(render(pieces.lex(p))), std::string::npos) << "missing: " << p << "\nin: " << out;
  }
  for (const std::string& p : absent) {
    EXPECT_EQ(entry.find(render(pieces.lex(p))), std::string::npos) << "present: " << p << "\nin: " << entry;
  }
}

struct DispatchCase {
  const char* name;
  const char* args;
  const char* module;
  std::vector<std::string> present = {};
  std::vector<std::string> absent = {};
};

class DispatchExpansion : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchExpansion, HoldsTheEntryPoints) {
  const DispatchCase& c = GetParam();
  expect_pieces(*dispatch_on(c.args, c.module), c.present, c.absent);
}

const DispatchCase kCases[] = {
    // The copies are tried best first, a conditional one under its cfg,
    // each when the CPU has every feature of it (the bits also hold the
    // limit); on the first call the word is 0, and the entry point detects
    // and tries again.
    {.name = "three_copies_best_first",
     .args = "",
     .module = R"(pub mod simd {
         #[for_target_feature("sse2")] pub fn dot(a: &[f32]) -> f32 { 1.0 }
         #[for_target_feature("avx2")] pub fn dot(a: &[f32]) -> f32 { 2.0 }
         #[for_target_feature("avx512f")] pub fn dot(a: &[f32]) -> f32 { 3.0 } })",
     .present = {R"(#[inline] pub fn dot(a: &[f32]) -> f32 { let __tfwrap_level = copies::__level();
         #[cfg(has_avx512)] if __tfwrap_level & 4 != 0 { return super::simd_avx512f::dot(a); }
         if __tfwrap_level & 2 != 0 { return super::simd_avx2_fma::dot(a); }
         if __tfwrap_level & 1 != 0 { return super::simd_sse2::dot(a); }
         if copies::__first(__tfwrap_level) { return self::dot(a); }
         copies::__none("simd::dot") })",
                 // The module is handed on, its attribute first.
                 R"(#[tfwrap::unsafe_target_feature_specialize("sse2", "avx2,fma",
         conditional("avx512f", has_avx512))] pub mod simd)",
                 R"(pub dot: fn(&[f32]) -> f32,)",
                 R"(#[cfg(has_avx512)] { has[3] = ::std::is_x86_feature_detected!("avx512f"); })"}},
    {.name = "generic_arguments_forwarded_and_left_out_of_the_table",
     .args = "",
     .module = "pub mod m { pub fn sum<T: Copy, const N: usize>(xs: [T; N], f: impl Fn(T)) "
               "-> usize where T: Default { N } }",
     .present = {"pub fn sum<T: Copy, const N: usize>(xs: [T; N], f: impl Fn(T)) -> usize "
                 "where T: Default",
                 "return super::m_avx2_fma::sum:: <T, N>(xs, f);", "return self::sum:: <T, N>(xs, f);"},
     .absent = {"pub sum:"}},
    // Late-bound lifetimes give a higher-ranked pointer; a bound or a
    // lifetime only the return type names keeps the function out.
    {.name = "late_bound_lifetimes_in_the_table",
     .args = "",
     .module = "pub mod m { pub fn run<'a>(xs: &'a [u8]) -> &'a [u8] { xs } pub fn b<'a: 'b, "
               "'b>(x: &'a u8, y: &'b u8) {} pub fn s<'a>() -> &'a str { \"\" } }",
     .present = {"pub run: for<'a> fn(&'a [u8]) -> &'a [u8],", "pub fn b<'a: 'b, 'b>",
                 "pub fn s<'a>() -> &'a str"},
     .absent = {"pub b:", "pub s:"}},
    // A wildcard's name resolves at the mixed site (a user's `__arg_0__` is
    // another variable); an `unsafe fn` stays one and calls in `unsafe`.
    {.name = "wildcards_and_unsafe_functions",
     .args = "",
     .module = "pub mod m { pub unsafe fn read(_: u8, p: *const u8) -> u8 { *p } }",
     .present = {"pub unsafe fn read(__arg_0__: u8, p: *const u8) -> u8",
                 "return unsafe { super::m_sse2::read(__arg_0__, p) };"},
     .absent = {"pub read:"}},
    // Without a fallback, a function some copies lack gets no entry point;
    // with one, the copies that have it are tried, then the fallback.
    {.name = "function_in_some_copies_without_fallback",
     .args = "",
     .module = R"(pub mod m { #[for_target_feature("avx2")] pub fn wide() {} pub fn all() {} })",
     .present = {"pub fn all()"},
     .absent = {"pub fn wide()"}},
    {.name = "function_in_some_copies_with_fallback",
     .args = "fallback = super::scalar",
     .module = R"(pub mod m { #[for_target_feature("avx2")] pub fn wide(x: u8) {} })",
     .present = {"if __tfwrap_level & 2 != 0 { return super::m_avx2_fma::wide(x); }",
                 "return super::scalar::wide(x);"},
     .absent = {"m_sse2::wide", "copies::__none", "pub wide:"}},
    // Versions whose `#[cfg]` differs exist in some builds only.
    {.name = "versions_with_another_cfg_are_absent",
     .args = "",
     .module = R"(pub mod m { #[for_target_feature("sse2")] #[cfg(a)] pub fn f() {}
                  #[for_target_feature("avx2")] pub fn f() {} })",
     .absent = {"pub fn f()"}},
    {.name = "functions_that_get_no_entry_point",
     .args = "",
     .module = R"(pub mod m {
         fn private() {} pub(self) fn own() {} pub(in self) fn own_in() {}
         pub const fn c() {} pub async fn a() {}
         pub extern "C" fn e() {} pub fn it() -> impl Iterator<Item = u8> { None.into_iter() }
         pub struct Local; pub fn local(l: Local) {} pub fn via(l: self::Local) {}
         pub mod inner { pub fn nested() {} }
         impl Local { pub fn method(&self) {} }
         m!(pub fn made() {}); })",
     .absent = {"fn private", "fn own", "fn own_in", "fn c", "fn a", "fn e", "fn it", "fn local", "fn via",
                "fn nested", "fn method", "fn made", "#[inline] pub"}},
    // The module's imports serve its signatures; one into the module itself
    // or with a marker is left to the copies.
    {.name = "imports_copied",
     .args = "",
     .module = R"(pub mod m { use std::vec::Vec; use self::inner::X; use super::Y;
         #[for_target_feature("sse2")] use core::arch::x86_64::*;
         mod inner {} pub fn f(v: Vec<u8>, y: Y) {} })",
     .present = {"#[allow(unused_imports)] use std::vec::Vec;",
                 "#[allow(unused_imports)] use super::Y;"},
     .absent = {"#[allow(unused_imports)] use self::inner::X;",
                "#[allow(unused_imports)] use core::arch"}},
    {.name = "static_asks_cfg_only",
     .args = "static",
     .module = "pub mod m { pub fn f() {} }",
     .present = {"fn __features() -> [bool; 4]", R"(has[0] = cfg!(target_feature = "sse2");)"},
     .absent = {"is_x86_feature_detected", "is_aarch64_feature_detected"}},
    // Docs and cfgs of the function and the module carry over.
    {.name = "docs_and_cfgs_carry_over",
     .args = "",
     .module = "/// Kernels.\n#[cfg(x)] pub mod m { /// Adds.\n#[cfg(y)] #[inline(never)] pub fn f() {} }",
     .present = {"#[doc = \" Adds.\"] #[cfg(y)] #[inline] pub fn f()",
                 "#[doc = \" The copy's `f`.\"] #[cfg(y)] pub f: fn(),"},
     .absent = {"#[inline(never)] #[inline]"}},
    // Each test becomes a plain function of every copy, and a wrapper per
    // copy that holds it calls it where the CPU runs the copy.
    {.name = "tests_run_once_per_copy",
     .args = "",
     .module = R"(pub mod m { #[cfg(test)] mod tests {
         #[test] fn t() {}
         #[test] #[should_panic(expected = "boom")] fn p() {}
         #[test] #[ignore] fn r() -> Result<(), String> { Ok(()) } }
         #[for_target_feature("avx2")] mod wide { #[test] fn w() {} } })",
     .present = {"#[cfg(test)] pub(crate) mod tests", "#[cfg(test)] pub(crate) fn t() {}",
                 "#[cfg(test)] pub(crate) fn p() {}",
                 "#[cfg(test)] pub(crate) fn r() -> Result<(), String> { Ok(()) }",
                 "#[test] fn sse2() { if super::super::copies::__runs(0) "
                 "{ super::super::super::m_sse2::tests::t(); return; } "
                 "super::super::copies::__skipped(0); }",
                 "#[test] #[cfg(has_avx512)] fn avx512f()",
                 "super::super::copies::__expect_panic(::std::panic::catch_unwind(|| "
                 "{ super::super::super::m_avx2_fma::tests::p(); }), "
                 "::core::option::Option::Some(\"boom\"));",
                 "#[test] #[ignore] fn sse2() -> impl ::std::process::Termination",
                 "{ return super::super::super::m_sse2::tests::r(); }",
                 "pub(crate) mod wide { #[cfg(test)] pub(crate) fn w() {} }",
                 "super::super::super::m_avx2_fma::wide::w();"},
     .absent = {"#[test] fn t", "should_panic", "m_sse2::wide::w"}},
    // A test directly in the module is no entry point, `pub` or not: its
    // wrappers stand in a module of its name.
    {.name = "tests_at_the_top_are_no_entry_points",
     .args = "",
     .module = "pub mod m { #[test] fn t() {} #[test] pub fn u() {} pub fn f() {} }",
     .present = {"pub fn f()", "#[cfg(test)] mod t", "#[cfg(test)] mod u",
                 "super::super::m_sse2::t();", "super::super::m_sse2::u();"},
     .absent = {"fn t()", "fn u()", "pub t:", "pub u:"}},
};

INSTANTIATE_TEST_SUITE_P(Dispatch, DispatchExpansion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DispatchErrorCase {
  const char* name;
  const char* args;
  const char* item;  // the whole item, attributes included
  const char* message;
  std::uint32_t line;  // 0: the call site
  std::uint32_t column;
};

class DispatchError : public ::testing::TestWithParam<DispatchErrorCase> {};

TEST_P(DispatchError, IsReportedAtItsToken) {
  const DispatchErrorCase& c = GetParam();
  auto e = run_macro(dispatch, c.args, c.item);
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u) << render(e->output);
  EXPECT_EQ(errors[0].message, c.message);
  if (c.line == 0) {
    EXPECT_EQ(errors[0].first, e->call_site);
  } else {
    const auto pos = e->src.begin(errors[0].first);
    EXPECT_EQ(pos.line, c.line);
    EXPECT_EQ(pos.column, c.column);
  }
}

constexpr const char* kNotAbove =
    "#[tfwrap::dispatch] needs #[tfwrap::unsafe_target_feature_specialize(...)] below it on the "
    "same module (above it, the specialise attribute hands it on to each copy)";
constexpr const char* kArgument = "expected `fallback = path` or `static`";

const DispatchErrorCase kErrors[] = {
    {"no_specialise_attribute", "", "pub mod m { pub fn f() {} }", kNotAbove, 0, 0},
    {"module_without_braces", "", "#[unsafe_target_feature_specialize(\"sse2\")] mod m;",
     "#[tfwrap::dispatch] needs the module's items in braces here", 1, 49},
    {"not_a_module", "", "#[unsafe_target_feature_specialize(\"sse2\")] pub fn f() {}",
     "expected `mod`", 1, 49},
    {"unknown_argument", "fallbak = x", "mod m {}", kArgument, 1, 1},
    {"argument_without_comma", "static fallback = x", "mod m {}", "expected `,`", 1, 8},
    {"fallback_twice", "fallback = a, fallback = b", "mod m {}", "`fallback` is given twice", 1, 15},
    {"static_twice", "static, static", "mod m {}", "`static` is given twice", 1, 9},
    {"fallback_naming_a_copy", "fallback = super::m_sse2",
     "#[unsafe_target_feature_specialize(\"sse2\")] mod m {}",
     "the fallback `m_sse2` is a copy, which would run unchecked on a CPU without its features",
     1, 19},
    {"specialise_argument_error", "", "#[unsafe_target_feature_specialize(avx2)] mod m {}",
     "expected string literal", 1, 36},
    {"versions_differ", "",
     "#[unsafe_target_feature_specialize(\"sse2\", \"avx2\")] pub mod m {\n"
     "#[for_target_feature(\"sse2\")] pub fn f(x: u8) -> u8 { x }\n"
     "#[for_target_feature(\"avx2\")] pub fn f(y: u8) -> u16 { 0 } }",
     "`f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs "
     "the same types, generics and qualifiers in every copy",
     3, 50},
    {"fallback_without_a_path", "fallback =", "#[unsafe_target_feature_specialize(\"sse2\")] mod m {}",
     "expected a path after `fallback =`", 0, 0},
    {"an_import_named_copies_in_a_group", "",
     "#[unsafe_target_feature_specialize(\"sse2\")] pub mod m { use core::{cmp, convert as copies}; }",
     "`copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points: "
     "import it under another name",
     1, 84},
    {"a_parameter_more_is_reported_where_it_is", "",
     "#[unsafe_target_feature_specialize(\"sse2\", \"avx2\")] pub mod m {\n"
     "#[for_target_feature(\"sse2\")] pub fn f(x: u8) {}\n"
     "#[for_target_feature(\"avx2\")] pub fn f(x: u8, y: u16) {} }",
     "`f` differs here from its first version: the entry point of #[tfwrap::dispatch] needs "
     "the same types, generics and qualifiers in every copy",
     3, 50},
    {"a_test_module_named_copies", "",
     "#[unsafe_target_feature_specialize(\"sse2\")] pub mod m { #[cfg(test)] mod copies { "
     "#[test] fn t() {} } }",
     "`copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points, "
     "where each copy's tests are run: rename this module",
     1, 74},
    {"a_test_named_copies", "",
     "#[unsafe_target_feature_specialize(\"sse2\")] pub mod m { #[test] fn copies() {} }",
     "`copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points, "
     "where each copy's tests are run: rename this test",
     1, 68},
    {"an_entry_point_named_copies", "",
     "#[unsafe_target_feature_specialize(\"sse2\")] pub mod m { pub fn copies() {} }",
     "`copies` is the name of the table module #[tfwrap::dispatch] adds to the entry points: "
     "rename this function",
     1, 64},
};

INSTANTIATE_TEST_SUITE_P(Dispatch, DispatchError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrapper is named after its copy's features, or where they make no
// identifier, after the whole copy.
TEST(Dispatch, WrappersAreNamedByIdentifiers) {
  auto e = run_macro(dispatch, "",
                     "#[unsafe_target_feature_specialize(\"sse2\", \"3dnow\")] pub mod m { "
                     "#[cfg(test)] mod tests { #[test] fn t() {} } }");
  expect_pieces(*e, {"#[test] fn sse2()", "#[test] fn m_3dnow()"}, {"fn 3dnow"});
}

// Test modules of one name are one where their cfgs agree (versions of one
// module for different copies), two where they differ; inner cfgs count as
// outer ones.
TEST(Dispatch, TestModulesAreOneByNameAndCfg) {
  auto e = dispatch_on("", R"(pub mod m {
      #[cfg(unix)] mod tests { #[test] fn a() {} }
      #[cfg(not(unix))] mod tests { #[test] fn b() {} }
      #[for_target_feature("sse2")] #[cfg(test)] mod both { #[test] fn c() {} }
      #[for_target_feature("avx2")] #[cfg(test)] mod both { #[test] fn d() {} }
      mod inner { #![cfg(any())] #[test] fn e() {} } })");
  ASSERT_TRUE(find_compile_errors(e->output).empty()) << render(e->output);
  const std::string entry = render(entry_module(e->output));
  testing::Source pieces;
  // A piece followed by an opening brace, so that `mod c` is not `mod copies`.
  const auto at = [&](std::string_view piece) {
    return entry.find(render(pieces.lex(piece)) + " {");
  };
  const std::size_t order[] = {at("#[cfg(unix)] mod tests"), at("mod a"),
                               at("#[cfg(not(unix))] mod tests"), at("mod b"),
                               at("#[cfg(test)] mod both"), at("mod c"), at("mod d"),
                               at("#[cfg(any())] mod inner"), at("mod e")};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(order[i], std::string::npos) << i << " in: " << entry;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i << " in: " << entry;
    }
  }
  // One module `both`, holding both tests.
  const std::string both = render(pieces.lex("mod both"));
  EXPECT_EQ(entry.find(both, entry.find(both) + both.size()), std::string::npos) << entry;
}

// The entry-point module takes the module's docs, cfgs, visibility and name.
TEST(Dispatch, EntryModuleTakesTheModulesDocsAndCfgs) {
  auto e = dispatch_on("", "/// Kernels.\n#[cfg(x)] pub(crate) mod m { pub fn f() {} }");
  testing::Source want;
  const std::string entry = render(entry_module(e->output));
  EXPECT_EQ(entry.rfind(render(want.lex("#[doc = \" Kernels.\"] #[cfg(x)] pub(crate) mod m")), 0), 0u)
      << entry;
}

// The specialised module comes first in the output, unchanged but for its
// tests: the copies are the specialise macro's as without the attribute.
TEST(Dispatch, HandsTheModuleOnUnchangedButForItsTests) {
  const char* module = R"(#[tfwrap::unsafe_target_feature_specialize("sse2")]
      /// Docs.
      pub mod m { use x::y; #[for_target_feature("sse2")] pub fn f(a: u8) -> u8 { a }
                  struct S; impl S { fn g() {} } })";
  auto e = run_macro(dispatch, "", module);
  testing::Source want;
  const std::string out = render(e->output);
  EXPECT_EQ(out.rfind(render(want.lex(module)), 0), 0u) << out;
}

}  // namespace
}  // namespace tfwrap
