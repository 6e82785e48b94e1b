// Rewriting the methods of `impl` blocks through a local trait. Expected
// outputs are Rust text compared token by token, spacing included: generated
// `<`, `>` and the reused `>` of a generic list are alone, hence `> > ::`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand_support.hpp"

namespace tfwrap {
namespace {

using testing::expect_expansion;
using testing::expect_only_error;
using testing::find_compile_errors;
using testing::kReceiverMsg;
using testing::kUnsupportedMsg;
using testing::render;
using testing::run_macro;

std::unique_ptr<testing::Expansion> expand(std::string_view item) {
  return run_macro(unsafe_target_feature, R"("avx2")", item);
}

struct ImplCase {
  const char* name;
  const char* item;
  const char* expected;
};

class ImplRewrite : public ::testing::TestWithParam<ImplCase> {};

TEST_P(ImplRewrite, ExpandsToMethodForm) { expect_expansion(*expand(GetParam().item), GetParam().expected); }

const ImplCase kImpls[] = {
    {.name = "worked_example_trait_impl",
     .item = "impl<T: Copy> Trait for S<T> where T: Default { fn get(self, x: u32) -> u32 { x } }",
     .expected = R"(impl<T: Copy> Trait for S<T> where T: Default {
         #[inline(always)] fn get(self, x: u32) -> u32 {
           #[allow(non_camel_case_types)] trait __Impl_get__<T: Copy> where T: Default {
             unsafe fn _impl_get(self, x: u32) -> u32; }
           impl<T: Copy> __Impl_get__<T> for S<T> where T: Default {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_get(self, x: u32) -> u32 { x } }
           unsafe { <Self as __Impl_get__<T> > :: _impl_get(self, x) } } })"},
    {.name = "inherent_impl_gives_the_same_method_form",
     .item = "impl<T: Copy> S<T> where T: Default { fn get(self, x: u32) -> u32 { x } }",
     .expected = R"(impl<T: Copy> S<T> where T: Default {
         #[inline(always)] fn get(self, x: u32) -> u32 {
           #[allow(non_camel_case_types)] trait __Impl_get__<T: Copy> where T: Default {
             unsafe fn _impl_get(self, x: u32) -> u32; }
           impl<T: Copy> __Impl_get__<T> for S<T> where T: Default {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_get(self, x: u32) -> u32 { x } }
           unsafe { <Self as __Impl_get__<T> > :: _impl_get(self, x) } } })"},
    {.name = "block_without_generics",
     .item = "impl S { pub fn f(&self, _: u8) -> u8 { 1 } }",
     .expected = R"(impl S {
         #[inline(always)] pub fn f(&self, __arg_1__: u8) -> u8 {
           #[allow(non_camel_case_types)] trait __Impl_f__ {
             unsafe fn _impl_f(&self, __arg_1__: u8) -> u8; }
           impl __Impl_f__ for S {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_f(&self, _: u8) -> u8 { 1 } }
           unsafe { <Self as __Impl_f__> :: _impl_f(self, __arg_1__) } } })"},
    {.name = "lifetimes_first_and_defaults_dropped",
     .item = "impl<'a, T: Copy = u8, const N: usize = 4> V<'a, T, N> { fn m(&'a self) -> &'a T { &self.0 } }",
     .expected = R"(impl<'a, T: Copy = u8, const N: usize = 4> V<'a, T, N> {
         #[inline(always)] fn m(&'a self) -> &'a T {
           #[allow(non_camel_case_types)] trait __Impl_m__<'a, T: Copy, const N: usize> {
             unsafe fn _impl_m(&'a self) -> &'a T; }
           impl<'a, T: Copy, const N: usize> __Impl_m__<'a, T, N> for V<'a, T, N> {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_m(&'a self) -> &'a T { &self.0 } }
           unsafe { <Self as __Impl_m__<'a, T, N> > :: _impl_m(self) } } })"},
    {.name = "where_clauses_on_block_and_method",
     .item = "impl<T> S<T> where T: Copy { fn m<U, const K: u8>(&mut self, u: U) -> U where U: Clone { u } }",
     .expected = R"(impl<T> S<T> where T: Copy {
         #[inline(always)] fn m<U, const K: u8>(&mut self, u: U) -> U where U: Clone {
           #[allow(non_camel_case_types)] trait __Impl_m__<T> where T: Copy {
             unsafe fn _impl_m<U, const K: u8>(&mut self, u: U) -> U where U: Clone; }
           impl<T> __Impl_m__<T> for S<T> where T: Copy {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_m<U, const K: u8>(&mut self, u: U) -> U where U: Clone { u } }
           unsafe { <Self as __Impl_m__<T> > :: _impl_m:: <U, K>(self, u) } } })"},
    {.name = "unsafe_method_only_gains_attribute",
     .item = "impl S { #[must_use] pub unsafe fn m(&self, (a, b): (u8, u8)) -> u8 { a } }",
     .expected = R"(impl S { #[target_feature(enable = "avx2")] #[must_use]
         pub unsafe fn m(&self, (a, b): (u8, u8)) -> u8 { a } })"},
    {.name = "other_members_untouched",
     .item = "impl S { #[doc = \"c\"] const C: u8 = 1; type T = u8; m!(fn g() {}); }",
     .expected = "impl S { #[doc = \"c\"] const C: u8 = 1; type T = u8; m!(fn g() {}); }"},
    {.name = "no_members_inner_attributes_kept",
     .item = "#[cfg(x)] impl S { #![allow(dead_code)] }",
     .expected = "#[cfg(x)] impl S { #![allow(dead_code)] }"},
    {.name = "attributes_routed_as_for_functions",
     .item = "impl S { /// d\n #[inline] #[allow(x)] fn m() { #![deny(y)] } }",
     .expected = R"(impl S {
         #[inline(always)] #[doc = " d"] #[allow(x)] #[deny(y)] fn m() {
           #[allow(non_camel_case_types)] trait __Impl_m__ { unsafe fn _impl_m(); }
           impl __Impl_m__ for S {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)] #[inline]
             unsafe fn _impl_m() {} }
           unsafe { <Self as __Impl_m__> :: _impl_m() } } })"},
    // A #[test] method gets no guard; rustc reports the attribute itself.
    {.name = "test_method_gets_no_guard",
     .item = "impl S { #[test] fn t() {} }",
     .expected = R"(impl S {
         #[inline(always)] #[test] fn t() {
           #[allow(non_camel_case_types)] trait __Impl_t__ { unsafe fn _impl_t(); }
           impl __Impl_t__ for S {
             #[target_feature(enable = "avx2")] #[deny(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_t() {} }
           unsafe { <Self as __Impl_t__> :: _impl_t() } } })"},
};

INSTANTIATE_TEST_SUITE_P(Impls, ImplRewrite, ::testing::ValuesIn(kImpls),
                         [](const auto& info) { return std::string(info.param.name); });

// The parts of the method form that depend on how the signature names `Self`
// or binds its receiver: each row gives pieces of the rendered output that
// must appear, and pieces that must not.
struct PartCase {
  const char* name;
  const char* item;
  std::vector<std::string> present = {};
  std::vector<std::string> absent = {};
};

class MethodFormParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(MethodFormParts, DependOnTheSignature) {
  const PartCase& c = GetParam();
  auto e = expand(c.item);
  const std::string out = render(e->output);
  EXPECT_TRUE(find_compile_errors(e->output).empty()) << out;
  // Rendering the expected pieces through the lexer gives them the same
  // spacing rules as the output.
  testing::Source pieces;
  for (const std::string& p : c.present) {
    EXPECT_NE(out.find(render(pieces.lex(p))), std::string::npos) << "missing: " << p << "\nin: " << out;
  }
  for (const std::string& p : c.absent) {
    EXPECT_EQ(out.find(render(pieces.lex(p))), std::string::npos) << "present: " << p << "\nin: " << out;
  }
}

const PartCase kParts[] = {
    {.name = "mut_self_drops_mut_outside_the_body",
     .item = "impl S { fn m(mut self) {} }",
     .present = {"fn m(self)", "unsafe fn _impl_m(self);", "unsafe fn _impl_m(mut self) {}",
                 "_impl_m(self)"},
     .absent = {"unsafe fn _impl_m(mut self);"}},
    {.name = "ref_mut_self_unchanged",
     .item = "impl S { fn m(&mut self) {} }",
     .present = {"fn m(&mut self)", "unsafe fn _impl_m(&mut self);"}},
    {.name = "self_by_value_in_return_type",
     .item = "impl S { fn new(state: u32) -> Option<Self> { None } }",
     .present = {"unsafe fn _impl_new(state: u32) -> Option<Self> where Self: Sized;",
                 "unsafe fn _impl_new(state: u32) -> Option<Self> { None }"}},
    {.name = "self_by_value_parameter_joins_where_clause",
     .item = "impl S { fn eq<T>(a: Self, t: T) where T: Copy {} }",
     .present = {"where T: Copy, Self: Sized;", "where T: Copy {}"}},
    {.name = "self_by_value_after_trailing_comma",
     .item = "impl S { fn eq<T>(a: Self, t: T) where T: Copy, {} }",
     .present = {"where T: Copy, Self: Sized;"}},
    {.name = "self_by_value_after_a_group_ending_in_a_comma",
     .item = "impl S { fn eq<F>(a: Self, f: F) where F: Fn(u8,) {} }",
     .present = {"where F: Fn(u8,), Self: Sized;"}},
    {.name = "self_behind_references_needs_no_bound",
     .item = "impl SameBytes for [u8] { fn same(&self, a: &Self, b: &mut Self, c: *const Self, "
             "d: *mut Self, e: &'a Self, f: &'a mut Self) {} }",
     .absent = {"Sized"}},
    {.name = "self_projection_is_not_self_by_value",
     .item = "impl S { fn get(&self) -> Self::Item { 0 } }",
     .absent = {"Sized"}},
    {.name = "trait_impl_projection_gets_supertraits",
     .item = "impl Add<u8> for V { type Output = V; fn add(self, rhs: u8) -> Self::Output { self } }",
     .present = {"trait __Impl_add__: Sized + Add<u8>"}},
    {.name = "trait_impl_qualified_self_gets_supertraits",
     .item = "impl<T> ::core::ops::Mul<T> for V<T> { fn mul(self, r: T) -> <Self as Mul<T> >::Output "
             "{ self } }",
     .present = {"trait __Impl_mul__<T> : Sized + ::core::ops::Mul<T>"}},
    {.name = "trait_impl_projection_in_where_clause",
     .item = "impl Iterator for It { fn f<U>(&self) where U: From<Self::Item> {} }",
     .present = {"trait __Impl_f__: Sized + Iterator"}},
    {.name = "trait_impl_projection_in_the_body",
     .item = "impl Iterator for It { fn next(&mut self) -> Option<u8> { let x: Self::Item = 1; Some(x) } }",
     .present = {"trait __Impl_next__: Sized + Iterator"}},
    {.name = "unsized_self_type_gets_the_trait_without_sized",
     .item = "impl Tr for [u8] { fn f(&self) -> Self::Out { 0 } }",
     .present = {"trait __Impl_f__: Tr"},
     .absent = {"Sized"}},
    {.name = "str_and_trait_objects_are_unsized_too",
     .item = "impl Tr for str { fn f(&self) -> Self::Out { 0 } } ",
     .absent = {"Sized"}},
    {.name = "trait_impl_without_projection_has_no_supertraits",
     .item = "impl Iterator for It { fn count(self) -> usize { 0 } }",
     .absent = {"Sized"}},
    {.name = "inherent_impl_projection_has_no_supertraits",
     .item = "impl It { fn f(&self) -> Self::Item { 0 } }",
     .absent = {"Sized"}},
};

INSTANTIATE_TEST_SUITE_P(Mends, MethodFormParts, ::testing::ValuesIn(kParts),
                         [](const auto& info) { return std::string(info.param.name); });

struct ImplErrorCase {
  const char* name;
  const char* item;
  const char* message;
  std::uint32_t line;
  std::uint32_t column;
};

class ImplBlockError : public ::testing::TestWithParam<ImplErrorCase> {};

TEST_P(ImplBlockError, ReplacesTheWholeBlock) {
  const ImplErrorCase& c = GetParam();
  expect_only_error(*expand(c.item), c.message, c.line, c.column);
}

const ImplErrorCase kBlockErrors[] = {
    {"default_impl", "#[a] default impl<T> Tr for T { fn f() {} }", kUnsupportedMsg, 1, 6},
    {"unsafe_impl", "unsafe impl Send for S {}", kUnsupportedMsg, 1, 1},
    {"default_before_unsafe", "default unsafe impl Tr for S {}", kUnsupportedMsg, 1, 1},
    {"third_method_default",
     "impl Tr for S {\n fn a() {}\n fn b() {}\n pub default fn c() {} }", kUnsupportedMsg, 4, 6},
    {"default_fn_after_bad_method", "impl S { const fn a() {}\n default fn c() {} }",
     kUnsupportedMsg, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Impls, ImplBlockError, ::testing::ValuesIn(kBlockErrors),
                         [](const auto& info) { return std::string(info.param.name); });

class MethodError : public ::testing::TestWithParam<ImplErrorCase> {};

// The method's error takes its place; the methods around it are rewritten.
TEST_P(MethodError, StaysInItsMethod) {
  const ImplErrorCase& c = GetParam();
  const std::string item = std::string("impl S {\n fn before(&self) {}\n") + c.item + "\n fn after() {} }";
  auto e = expand(item);
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u) << render(e->output);
  EXPECT_EQ(errors[0].message, c.message);
  const SourcePos pos = e->src.begin(errors[0].first);
  EXPECT_EQ(pos.line, c.line);
  EXPECT_EQ(pos.column, c.column);
  const std::string out = render(e->output);
  EXPECT_EQ(out.rfind("impl S {", 0), 0u) << out;
  EXPECT_NE(out.find("trait __Impl_before__"), std::string::npos) << out;
  EXPECT_NE(out.find("trait __Impl_after__"), std::string::npos) << out;
}

const ImplErrorCase kMethodErrors[] = {
    {"const_method", " pub const fn m() {}", kUnsupportedMsg, 3, 6},
    {"async_method", "async fn m() {}", kUnsupportedMsg, 3, 1},
    {"typed_receiver", "fn m(self: Box<Self>) {}", kUnsupportedMsg, 3, 10},
    {"receiver_with_attribute", "fn m(#[a] &self) {}", kUnsupportedMsg, 3, 6},
    {"tuple_pattern", "fn m(&self, (a, b): (u8, u8)) {}", kUnsupportedMsg, 3, 13},
    {"rejected_attribute", "#[must_use] fn m() {}", kUnsupportedMsg, 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Impls, MethodError, ::testing::ValuesIn(kMethodErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImplRewrite, SeveralMethodErrorsInOneBlock) {
  auto e = expand("impl S { const fn a() {} fn ok() {} async fn b() {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  EXPECT_EQ(e->src.begin(errors[0].first).column, 10u);
  EXPECT_EQ(e->src.begin(errors[1].first).column, 37u);
  EXPECT_NE(render(e->output).find("__Impl_ok__"), std::string::npos);
}

TEST(ImplRewrite, AttributeOnOneMethodKeepsTheReceiverError) {
  // On a method by itself the attribute sees a free function.
  auto e = expand("fn f(&self) {}");
  expect_only_error(*e, kReceiverMsg, 1, 6);
}

TEST(ImplSpans, GeneratedNamesAndCallTokens) {
  auto e = expand("impl S { fn get(mut self) {} }");
  const auto flat = e->output.flat();
  auto find = [&](std::string_view text) -> const Token* {
    for (const Token& t : flat)
      if (t.is_ident() && t.text == text) return &t;
    return nullptr;
  };
  const Token* name = find("get");
  const Token* trait = find("__Impl_get__");
  const Token* self_ty = find("Self");
  ASSERT_TRUE(name && trait && self_ty);
  EXPECT_EQ(trait->span, name->span);  // named after the method
  EXPECT_EQ(self_ty->span, e->call_site);
  EXPECT_EQ(find("trait")->span, e->call_site);
  // Every `self`, including the outer one without `mut`, is the user's token.
  for (const Token& t : flat) {
    if (t.is_keyword("self")) {
      EXPECT_EQ(e->src.begin(t.span).column, 21u);
    }
  }
}

}  // namespace
}  // namespace tfwrap
