// Rewriting the methods of `impl` blocks through a local trait. Expected
// outputs are Rust text compared token by token, spacing included: generated
// `<`, `>` and the reused `>` of a generic list are alone, hence `> > ::`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand_support.hpp"
#include "rewrite/messages.hpp"
#include "rustc_version.hpp"

namespace tfwrap {
namespace {

using testing::expect_expansion;
using testing::expect_only_error;
using testing::find_compile_errors;
using testing::kReceiverMsg;
using testing::kUnsupportedMsg;
using testing::render;
using testing::run_macro;

// Runs `unsafe_target_feature` with the argument `"avx2"` on one item of Rust source. The tests
// then compare the whole expansion, look for pieces of it, or follow its spans back to line and
// column. The compiler version is left to run_macro, so the tests in CompilerForms, which depend
// on it, call run_macro themselves. The result holds both the output tokens and the source their
// spans point into: a test that reads both keeps it in a variable, while one that makes a single
// check may pass `*expand(...)` on, as the temporary lives to the end of that full expression.
std::unique_ptr<testing::Expansion> expand(std::string_view item) {
  return run_macro(unsafe_target_feature, R"("avx2")", item);
}

// One row of a whole-output comparison. Use it where the full shape of the expansion matters;
// PartCase suits a row that is about one detail.
struct ImplCase {
  const char* name;
  // One complete impl block with its attributes. The row `attributes_routed_as_for_functions`
  // shows where a method's own attributes go: `#[inline]` moves to the inner method, the doc
  // comment and `#[allow(x)]` stay on the outer one, and the inner attribute `#![deny(y)]` turns
  // into `#[deny(y)]` on the outer one.
  const char* item;
  // The entire expansion, so any extra, missing or reordered token fails the row. For input that
  // must come through unchanged, such as a block with only constants, types and macro calls, it
  // repeats `item`.
  const char* expected;
};

// Holds no state. It exists to carry the row type to TEST_P.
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
             #[target_feature(enable = "avx2")] #[forbid(unsafe_op_in_unsafe_fn)]
             unsafe fn _impl_get(self, x: u32) -> u32 { x } }
           unsafe { <Self as __Impl_get__<T> > :: _impl_get(self, x) } } })"},
    {.name = "inherent_impl_gets_a_sibling_method",
     .item = "impl<T: Copy> S<T> where T: Default { fn get(self, x: u32) -> u32 { x } }",
     .expected = R"(impl<T: Copy> S<T> where T: Default {
         #[inline(always)] #[allow(clippy::inline_always)] fn get(self, x: u32) -> u32 { unsafe { Self:: _impl_get(self, x) } }
         #[target_feature(enable = "avx2")] fn _impl_get(self, x: u32) -> u32 { x } })"},
    {.name = "block_without_generics",
     .item = "impl S { pub fn f(&self, _: u8) -> u8 { 1 } }",
     .expected = R"(impl S {
         #[inline(always)] #[allow(clippy::inline_always)] pub fn f(&self, __arg_1__: u8) -> u8 { unsafe { Self:: _impl_f(self, __arg_1__) } }
         #[target_feature(enable = "avx2")] fn _impl_f(&self, _: u8) -> u8 { 1 } })"},
    {.name = "sibling_keeps_the_impls_generics",
     .item = "impl<'a, T: Copy = u8, const N: usize = 4> V<'a, T, N> { fn m(&'a self) -> &'a T { &self.0 } }",
     .expected = R"(impl<'a, T: Copy = u8, const N: usize = 4> V<'a, T, N> {
         #[inline(always)] #[allow(clippy::inline_always)] fn m(&'a self) -> &'a T { unsafe { Self:: _impl_m(self) } }
         #[target_feature(enable = "avx2")] fn _impl_m(&'a self) -> &'a T { &self.0 } })"},
    {.name = "where_clauses_on_block_and_method",
     .item = "impl<T> S<T> where T: Copy { fn m<U, const K: u8>(&mut self, u: U) -> U where U: Clone { u } }",
     .expected = R"(impl<T> S<T> where T: Copy {
         #[inline(always)] #[allow(clippy::inline_always)] fn m<U, const K: u8>(&mut self, u: U) -> U where U: Clone {
           unsafe { Self:: _impl_m:: <U, K>(self, u) } }
         #[target_feature(enable = "avx2")]
         fn _impl_m<U, const K: u8>(&mut self, u: U) -> U where U: Clone { u } })"},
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
         #[inline(always)] #[allow(clippy::inline_always)] #[doc = " d"] #[allow(x)] #[deny(y)] fn m() { unsafe { Self:: _impl_m() } }
         #[allow(x)] #[deny(y)] #[target_feature(enable = "avx2")] #[inline] fn _impl_m() {} })"},
    // A #[test] method gets no guard; rustc reports the attribute itself.
    {.name = "test_method_gets_no_guard",
     .item = "impl S { #[test] fn t() {} }",
     .expected = R"(impl S {
         #[inline(always)] #[allow(clippy::inline_always)] #[test] fn t() { unsafe { Self:: _impl_t() } }
         #[target_feature(enable = "avx2")] fn _impl_t() {} })"},
};

// The row's name becomes the last part of the test name, as in
// `Impls/ImplRewrite.ExpandsToMethodForm/block_without_generics`. GoogleTest accepts only letters,
// digits and underscores there and requires the names within one instantiation to differ, so a new
// row needs an unused name of that form.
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

// Only carries the row type. The checks are in expect_pieces, which CompilerForms uses as well.
class MethodFormParts : public ::testing::TestWithParam<PartCase> {};

/// The output holds no error, each of `present` and none of `absent`.
/// Rendering the pieces through the lexer gives them the output's spacing
/// rules.
void expect_pieces(const testing::Expansion& e, const std::vector<std::string>& present,
                   const std::vector<std::string>& absent) {
  // Rendered once, for the searches below and for the failure messages, which print the whole
  // output.
  const std::string out = render(e.output);
  // Checked first because the `absent` searches prove nothing on a failed expansion: a row that
  // lists only `absent` pieces would pass on an output made of one error.
  EXPECT_TRUE(find_compile_errors(e.output).empty()) << out;
  // One source lexes all pieces of both lists, so that they pass through the same lexer and
  // renderer as the output they are searched in.
  testing::Source pieces;
  for (const std::string& p : present) {
    // The search is on rendered text, so a piece has to be written with the token boundaries of
    // the output. Rows write `Option<S> ;` with a space because the `>` there stands alone, by the
    // rule in the comment at the top. EXPECT rather than ASSERT lets one run report every missing
    // piece.
    EXPECT_NE(out.find(render(pieces.lex(p))), std::string::npos) << "missing: " << p << "\nin: " << out;
  }
  for (const std::string& p : absent) {
    // The piece is rendered here too. Searched as raw text, a spacing difference could hide a
    // piece that is in the output, and the check would pass wrongly.
    EXPECT_EQ(out.find(render(pieces.lex(p))), std::string::npos) << "present: " << p << "\nin: " << out;
  }
}

TEST_P(MethodFormParts, DependOnTheSignature) {
  const PartCase& c = GetParam();
  // The expansion is a temporary that lives until expect_pieces returns, which is enough because
  // nothing of it is kept.
  expect_pieces(*expand(c.item), c.present, c.absent);
}

const PartCase kParts[] = {
    {.name = "mut_self_drops_mut_outside_the_body",
     .item = "impl Tr for S { fn m(mut self) {} }",
     .present = {"fn m(self)", "unsafe fn _impl_m(self);", "unsafe fn _impl_m(mut self) {}",
                 "_impl_m(self)"},
     .absent = {"unsafe fn _impl_m(mut self);"}},
    {.name = "local_trait_name_avoids_the_inputs_names",
     .item = "impl Tr for S { fn f(&self) { let __Impl_f__ = 1; } }",
     .present = {"trait __Impl_f_1__", "impl __Impl_f_1__ for S", "<Self as __Impl_f_1__>"}},
    // A name the impl declares too is rustc's own error (E0403), and other
    // names the method's generics share with its body are no concern.
    {.name = "generics_named_unlike_the_header_stay",
     .item = "impl<T> Tr for W<T> where T: Copy { fn f<T, U>(u: U) { let S: U = u; } }",
     .present = {"unsafe fn _impl_f<T, U>(u: U);"}},
    // Clippy leaves the local impl's function, a trait impl item, to the
    // declaration, and reports the user's method already.
    {.name = "more_parameters_than_clippy_allows",
     .item = "impl Tr for S { fn f(&self, a: u8, b: u8, c: u8, d: u8, e: u8, f: u8, g: u8) {} }",
     .present = {"#[allow(clippy::too_many_arguments)] unsafe fn _impl_f",
                 "#[forbid(unsafe_op_in_unsafe_fn)] unsafe fn _impl_f"}},
    {.name = "more_parameters_than_clippy_allows_in_a_sibling",
     .item = "impl S { fn f(&self, a: u8, b: u8, c: u8, d: u8, e: u8, f: u8, g: u8) {} }",
     .present = {"#[target_feature(enable = \"avx2\")] #[allow(clippy::too_many_arguments)] fn _impl_f"}},
    // Two methods whose names give the same sibling name get two names: the
    // siblings share the impl's namespace.
    {.name = "sibling_names_differ_within_an_impl",
     .item = "impl S { fn raw(&self) {} fn _raw(&self) {} fn __raw(&self) {} }",
     .present = {"fn _impl_raw(&self) {}", "fn _impl_raw_1(&self) {}", "fn _impl_raw_2(&self) {}"}},
    {.name = "mut_self_drops_mut_outside_the_sibling",
     .item = "impl S { fn m(mut self) {} }",
     .present = {"fn m(self)", "fn _impl_m(mut self) {}", "Self:: _impl_m(self)"},
     .absent = {"fn m(mut self)"}},
    {.name = "ref_mut_self_unchanged",
     .item = "impl Tr for S { fn m(&mut self) {} }",
     .present = {"fn m(&mut self)", "unsafe fn _impl_m(&mut self);"}},
    // The declaration spells `Self` out as the self type, so the compiler
    // knows whether it is sized: no `Self: Sized` guess.
    {.name = "self_by_value_in_return_type_is_spelt_out",
     .item = "impl Tr for S { fn new(state: u32) -> Option<Self> { None } }",
     .present = {"unsafe fn _impl_new(state: u32) -> Option<S> ;",
                 "unsafe fn _impl_new(state: u32) -> Option<Self> { None }"},
     .absent = {"Sized"}},
    {.name = "self_by_value_parameter_is_spelt_out",
     .item = "impl<T> Tr for W<T> { fn eq<U>(a: Self, u: U) where U: Copy {} }",
     .present = {"unsafe fn _impl_eq<U>(a: W<T> , u: U) where U: Copy ;", "where U: Copy {}"},
     .absent = {"Sized"}},
    {.name = "boxed_self_on_an_unsized_type_needs_no_bound",
     .item = "impl Tr for str { fn boxed(b: Box<Self>, r: std::rc::Rc<Self>) -> usize { 0 } }",
     .present = {"unsafe fn _impl_boxed(b: Box<str>, r: std::rc::Rc<str>) -> usize;"},
     .absent = {"Sized"}},
    {.name = "qualified_self_of_another_trait_is_spelt_out",
     .item = "impl Tr for S { fn f(&self) -> <Self as Other>::X { 0 } }",
     .present = {"unsafe fn _impl_f(&self) -> <S as Other>::X;",
                 "unsafe fn _impl_f(&self) -> <Self as Other>::X { 0 }"}},
    {.name = "trait_object_self_type_gets_parentheses",
     .item = "impl Tr for dyn Any + Send { fn f(x: Box<Self>) {} }",
     .present = {"unsafe fn _impl_f(x: Box<(dyn Any + Send)>);"}},
    // Behind a reference `Self` stays: `&(dyn Shape)` would take the
    // reference's lifetime where the impl's `dyn Shape` is `'static`, and
    // clippy would see a `&Vec<u8>` or `&Box<u32>` the user never wrote.
    {.name = "trait_object_self_type_stays_behind_references",
     .item = "impl PartialEq for dyn Shape { fn eq(&self, other: &Self) -> bool { true } }",
     .present = {"unsafe fn _impl_eq(&self, other: &Self) -> bool;"}},
    {.name = "trait_object_self_type_with_lifetimes",
     .item = "impl Pick for dyn Shape { fn pick<'a>(&'a self, other: &'a Self) -> &'a Self { self } }",
     .present = {"unsafe fn _impl_pick<'a>(&'a self, other: &'a Self) -> &'a Self;"}},
    {.name = "container_self_type_stays_behind_references_only",
     .item = "impl Tr for Vec<u8> { fn f(&self, a: &Self, b: Option<&mut Self>, c: *const Self, "
             "d: Box<Self>) {} }",
     .present = {"unsafe fn _impl_f(&self, a: &Self, b: Option<&mut Self>, c: *const Self, "
                 "d: Box<Vec<u8> >);"}},
    // A constant cannot use the local trait's `Self`: in an array length or
    // a braced argument `Self::W` names the type itself, which the impl's
    // trait, imported into the body, or the type's own constant provides.
    {.name = "trait_impl_constant_in_a_signature_names_the_type",
     .item = "impl Width for F8 { const W: usize = 8; fn zeros(&self, m: M<{ Self::W }>) -> "
             "([f32; Self::W], Self::Item) { todo!() } }",
     .present = {"unsafe fn _impl_zeros(&self, m: M<{ <F8> ::W }>) -> ([f32; <F8> ::W], "
                 "Self::Item);",
                 "unsafe fn _impl_zeros(&self, m: M<{ Self::W }>) -> ([f32; Self::W], "
                 "Self::Item) { todo!() }"}},
    {.name = "generic_unsized_self_type",
     .item = "impl<T: ?Sized + AsRef<[u8]>> Len for T { fn len(&self) -> usize { Self::N } }",
     .present = {"trait __Impl_len__<T: ?Sized + AsRef<[u8]>> : Len"},
     .absent = {": Sized", "Self: Sized"}},
    // A self type with an anonymous lifetime cannot be spelt out again (each
    // `&` there would be a new lifetime): `Self` stays, with `Self: Sized`
    // where it is named by value.
    {.name = "anonymous_lifetime_keeps_self_with_a_sized_bound",
     .item = "impl Tr for &S { fn eq<T>(a: Self, t: T) where T: Copy {} }",
     .present = {"unsafe fn _impl_eq<T>(a: Self, t: T) where T: Copy, Self: Sized;",
                 "where T: Copy {}"}},
    // The type grammar tells an elided lifetime of the self type from an
    // elision of a `fn` type (higher-ranked, its own) and from the `&` of an
    // array length (an operator): neither keeps `Self` from being spelt out.
    {.name = "fn_type_self_type_is_spelt_out",
     .item = "impl Tr for fn(&u8) -> &u8 { fn f(x: Self) -> Option<Self> { None } }",
     .present = {"unsafe fn _impl_f(x: fn(&u8) -> &u8) -> Option<fn(&u8) -> &u8> ;"},
     .absent = {"Sized"}},
    {.name = "array_length_operator_is_no_elision",
     .item = "impl Tr for [u8; N & M] { fn f(x: Self) {} }",
     .present = {"unsafe fn _impl_f(x: [u8; N & M]);"},
     .absent = {"Sized"}},
    {.name = "sized_bound_after_trailing_comma",
     .item = "impl Tr for Wrap<'_> { fn eq<T>(a: Self, t: T) where T: Copy, {} }",
     .present = {"where T: Copy, Self: Sized;"}},
    {.name = "sized_bound_after_a_group_ending_in_a_comma",
     .item = "impl Tr for &S { fn eq<F>(a: Self, f: F) where F: Fn(u8,) {} }",
     .present = {"where F: Fn(u8,), Self: Sized;"}},
    {.name = "sized_bound_after_an_empty_where_clause",
     .item = "impl Tr for &S { fn eq(a: Self) where {} }",
     .present = {"unsafe fn _impl_eq(a: Self) where Self: Sized;"},
     .absent = {"where ,"}},
    {.name = "self_behind_references_needs_no_bound",
     .item = "impl SameBytes for [u8] { fn same(&self, a: &Self, b: &mut Self, c: *const Self, "
             "d: *mut Self, e: &'a Self, f: &'a mut Self) {} }",
     .absent = {"Sized"}},
    {.name = "self_projection_is_not_self_by_value",
     .item = "impl S { fn get(&self) -> Self::Item { 0 } }",
     .absent = {"Sized"}},
    // `Sized +` only where the signature shows `Self` is sized (here `self`
    // by value): `Add<Rhs = Self>` needs it, an unsized self type forbids it.
    {.name = "trait_impl_projection_gets_supertraits",
     .item = "impl Add<u8> for V { type Output = V; fn add(self, rhs: u8) -> Self::Output { self } }",
     .present = {"trait __Impl_add__: Sized + Add<u8>",
                 "unsafe fn _impl_add(self, rhs: u8) -> Self::Output;"}},
    {.name = "self_by_value_parameter_proves_sized",
     .item = "impl AddAssign for V { fn add_assign(&mut self, r: Self) { let _: Self::X; } }",
     .present = {"trait __Impl_add_assign__: Sized + AddAssign"}},
    {.name = "self_returned_proves_sized",
     .item = "impl Sum for V { fn sum<I: Iterator<Item = Self>>(i: I) -> Self { Self::ZERO } }",
     .present = {"trait __Impl_sum__: Sized + Sum"}},
    {.name = "user_unsized_type_gets_the_trait_without_sized",
     .item = "impl Checksum for Bytes { fn digest(&self) -> Self::Digest { let d: Self::Digest; d } }",
     .present = {"trait __Impl_digest__: Checksum",
                 "unsafe fn _impl_digest(&self) -> Self::Digest;"},
     .absent = {"Sized"}},
    {.name = "trait_impl_qualified_self_gets_supertraits",
     .item = "impl<T> ::core::ops::Mul<T> for V<T> { fn mul(self, r: T) -> <Self as Mul<T> >::Output "
             "{ self } }",
     .present = {"trait __Impl_mul__<T> : Sized + ::core::ops::Mul<T>",
                 "unsafe fn _impl_mul(self, r: T) -> <V<T> as Mul<T> >::Output;"}},
    // A supertrait cannot elide a lifetime: the local trait names the
    // trait's anonymous ones by one lifetime parameter of its own, its impl
    // holds for any, and the call leaves it to inference. Elisions in `Fn`
    // sugar, `fn` types and braced constants are no impl lifetimes.
    {.name = "anonymous_lifetimes_of_the_trait_are_named",
     .item = "impl<T> Add<&mut (&T, [&u8; 1], *const (&u8,))> for V<T> { fn add(self, r: &mut "
             "(&T, [&u8; 1], *const (&u8,))) -> Self::Output { self } }",
     .present = {"trait __Impl_add__<'__lt__, T> : Sized + Add<&'__lt__ mut (&'__lt__ T, "
                 "[&'__lt__ u8; 1], *const (&'__lt__ u8,))>",
                 "impl<'__lt__, T> __Impl_add__<'__lt__, T> for V<T>",
                 "<Self as __Impl_add__<'_, T> > :: _impl_add(self, r)",
                 "unsafe fn _impl_add(self, r: &mut (&T, [&u8; 1], *const (&u8,))) -> Self::Output "
                 "{ self }"}},
    {.name = "placeholder_lifetimes_of_the_trait_are_named",
     .item = "impl Parse<'_, '_> for S { fn parse(&self) -> Self::Out { 0 } }",
     .present = {"trait __Impl_parse__<'__lt__> : Parse<'__lt__, '__lt__>",
                 "impl<'__lt__> __Impl_parse__<'__lt__> for S",
                 "<Self as __Impl_parse__<'_> > :: _impl_parse(self)"}},
    {.name = "higher_ranked_elisions_stay_elided",
     .item = "impl Call<dyn Fn(&u8) -> &u8, fn(&u8), {&A}> for S { fn call(&self) -> Self::R { 0 } "
             "}",
     .present = {"trait __Impl_call__: Call<dyn Fn(&u8) -> &u8, fn(&u8), {&A}>"},
     .absent = {"__lt__", "'_"}},
    // An array's length is an expression, where `&` is an operator; a
    // lifetime's name is no path segment before a tuple; a `fn` type's
    // return type ends at the next `,` of the arguments.
    {.name = "an_array_length_keeps_its_operators",
     .item = "impl Tr<[u8; 3 & 1], [u8; 2 && 1], &u8> for S { fn f(&self) -> Self::Out { 0 } }",
     .present = {"Tr<[u8; 3 & 1], [u8; 2 && 1], &'__lt__ u8>"}},
    {.name = "an_array_length_alone_names_nothing",
     .item = "impl Tr<[u8; 3 & 1]> for S { fn f(&self) -> Self::Out { 0 } }",
     .present = {"Tr<[u8; 3 & 1]>"},
     .absent = {"__lt__"}},
    {.name = "a_tuple_after_a_named_lifetime_is_a_type",
     .item = "impl<'a> Tr<&'a (u8, &u8)> for S<'a> { fn f(&self) -> Self::Out { 0 } }",
     .present = {"Tr<&'a (u8, &'__lt__ u8)>"}},
    // The `&` before a named lifetime stands alone, as `&'a &'a T` lexes.
    {.name = "joint_references_stand_alone_before_their_lifetimes",
     .item = "impl Add<&&& T> for V { fn add(self, r: u8) -> Self::Output { self } }",
     .present = {"Sized + Add<&'__lt__ &'__lt__ &'__lt__ T>"}},
    {.name = "a_return_type_ends_at_the_next_argument",
     .item = "impl Tr<fn() -> Vec<u8>, &u8, fn(&u8) -> &u8> for S { fn f(&self) -> Self::Out { 0 } }",
     .present = {"Tr<fn() -> Vec<u8>, &'__lt__ u8, fn(&u8) -> &u8>"}},
    // Lifetimes have no hygiene: the name avoids the impl's and the method's.
    {.name = "the_named_lifetime_avoids_the_impls_lifetimes",
     .item = "impl<'__lt__> Tr<(&'__lt__ u8, &u8)> for S<'__lt__> { fn f(&self) -> Self::Out { 0 } }",
     .present = {"trait __Impl_f__<'__lt1__: '__lt__, '__lt__> : Tr<(&'__lt__ u8, &'__lt1__ u8)>"}},
    // The elided lifetime of `&'a (u8, &u8)` outlives `'a` by the impl
    // header's implied bounds, which the trait spells out.
    {.name = "the_named_lifetime_outlives_the_impls_lifetimes",
     .item = "impl<'a> Tr<&'a (u8, &u8)> for M { fn f(&self) -> Self::Out { 0 } }",
     .present = {"trait __Impl_f__<'__lt__: 'a, 'a> : Tr<&'a (u8, &'__lt__ u8)>",
                 "impl<'__lt__: 'a, 'a> __Impl_f__<'__lt__, 'a> for M",
                 "<Self as __Impl_f__<'_, 'a> >"}},
    {.name = "the_named_lifetime_avoids_the_methods_lifetimes",
     .item = "impl Tr<&u8> for S { fn f<'__lt__, '__lt1__>(&'__lt__ self, x: &'__lt1__ u8) -> "
             "Self::Out { 0 } }",
     .present = {"trait __Impl_f__<'__lt2__> : Tr<&'__lt2__ u8>"}},
    {.name = "named_lifetimes_of_the_trait_stay",
     .item = "impl<'a> Add<&'a V> for &'a V { fn add(self, r: Self) -> Self::Output { self } }",
     .present = {"trait __Impl_add__<'a> : Sized + Add<&'a V>"},
     .absent = {"__lt__"}},
    {.name = "trait_impl_projection_in_where_clause",
     .item = "impl Iterator for It { fn f<U>(&self) where U: From<Self::Item> {} }",
     .present = {"trait __Impl_f__: Iterator"},
     .absent = {"Sized"}},
    {.name = "trait_impl_projection_in_the_body",
     .item = "impl Iterator for It { fn next(&mut self) -> Option<u8> { let x: Self::Item = 1; Some(x) } }",
     .present = {"trait __Impl_next__: Iterator"},
     .absent = {"Sized"}},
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
    // The body moves into the local trait's impl, where the user's trait is
    // in scope only when imported: a path gets a `use`, without generics.
    {.name = "trait_named_by_path_is_imported_first",
     .item = "impl api::Sum<u8> for S { fn total(&self) -> u32 { self.other() } }",
     .present = {"use api::Sum as _; #[allow(non_camel_case_types)] trait __Impl_total__"}},
    {.name = "leading_colons_are_kept_in_the_import",
     .item = "impl ::core::ops::Add<u8> for V { fn add(self, r: u8) -> V { self } }",
     .present = {"use ::core::ops::Add as _;"}},
    {.name = "a_single_name_is_in_scope_already",
     .item = "impl Sum for S { fn total(&self) -> u32 { 0 } }",
     .absent = {"use"}},
    {.name = "inherent_impl_imports_nothing",
     .item = "impl api::S { fn total(&self) -> u32 { 0 } }",
     .absent = {"use"}},
    // An inherent impl's sibling method is in the impl, where `Self` means
    // what it means in the user's method.
    {.name = "inherent_impl_constant_stays_in_the_sibling",
     .item = "impl<T> W<T> { const N: usize = 4; fn arr(&self, x: [u8; Self::N]) -> Option<[u8; "
             "Self::N]> { None } }",
     .present = {"fn _impl_arr(&self, x: [u8; Self::N]) -> Option<[u8; Self::N]> { None }"},
     .absent = {"trait"}},
    {.name = "inherent_impl_projection_has_no_supertraits",
     .item = "impl It { fn f(&self) -> Self::Item { 0 } }",
     .absent = {"Sized"}},
};

// Runs under the prefix `Mends/MethodFormParts`, with the row's name last, so a single row can be
// picked by a test filter.
INSTANTIATE_TEST_SUITE_P(Mends, MethodFormParts, ::testing::ValuesIn(kParts),
                         [](const auto& info) { return std::string(info.param.name); });

// Shared by two suites that read `item` differently: ImplBlockError passes it to the macro as it
// is, MethodError places it as one method inside a block of its own.
struct ImplErrorCase {
  const char* name;
  // A whole impl block in kBlockErrors, a single method in kMethodErrors.
  const char* item;
  const char* message;
  // Counted from 1 in the text handed to the macro. Rows of kMethodErrors all say 3, because
  // MethodError puts two lines in front of the method.
  std::uint32_t line;
  // Counted from 1, at the first character of the token the error points to. In `#[a] default
  // impl` the attribute and the space take columns 1 to 5, so `default` is at 6.
  std::uint32_t column;
};

// For input that is refused as a block: no method of it is rewritten, in contrast to MethodError.
class ImplBlockError : public ::testing::TestWithParam<ImplErrorCase> {};

// The error must be all that is left of the block, including its methods that could have been
// rewritten, such as `a` and `b` in the row `third_method_default`.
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

// For errors that stay within one method. The row supplies only that method; the test adds the
// block and a good method on each side.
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
  EXPECT_NE(out.find("fn _impl_before"), std::string::npos) << out;
  EXPECT_NE(out.find("fn _impl_after"), std::string::npos) << out;
}

// Two of these are refused only because the method is safe. The row
// `unsafe_method_only_gains_attribute` of kImpls accepts both `#[must_use]` and the pattern `(a,
// b)`, since an unsafe method stays in place and forwards no arguments. For the typed receiver the
// error points at the colon: `fn m(self` takes columns 1 to 9, so it is at 10.
const ImplErrorCase kMethodErrors[] = {
    {"const_method", " pub const fn m() {}", kUnsupportedMsg, 3, 6},
    {"async_method", "async fn m() {}", kUnsupportedMsg, 3, 1},
    {"typed_receiver", "fn m(self: Box<Self>) {}", kUnsupportedMsg, 3, 10},
    {"receiver_with_attribute", "fn m(#[a] &self) {}", kUnsupportedMsg, 3, 6},
    {"tuple_pattern", "fn m(&self, (a, b): (u8, u8)) {}", kUnsupportedMsg, 3, 13},
    {"rejected_attribute", "#[must_use] fn m() {}", kUnsupportedMsg, 3, 1},
};

// The same prefix as for ImplBlockError does no harm, because the fixture's name is part of the
// suite name and keeps `Impls/MethodError` apart.
INSTANTIATE_TEST_SUITE_P(Impls, MethodError, ::testing::ValuesIn(kMethodErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A trait impl's local trait, its impl and the spelt-out `Self` repeat the
// header inside the method, where the method's own generic parameter of the
// same name would stand for it. The methods beside it are rewritten.
TEST(ImplRewrite, AMethodGenericNamedLikeTheHeaderIsAnError) {
  auto e = expand("impl Conv<Wide> for S {\n fn conv<T, S: Into<u32>>(&self, x: S) -> u32 { 0 }\n"
                  " fn wide<Wide>(&self) {} fn ok(&self) {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  const struct {
    const char* name;
    std::uint32_t line, column;
  } want[] = {{"S", 2, 13}, {"Wide", 3, 10}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(errors[i].message, std::string("unsupported by #[unsafe_target_feature(...)]: the generic "
                                             "parameter `") + want[i].name + "` shadows the `" +
                                     want[i].name + "` of the `impl` header, which the rewritten "
                                     "method names; rename it");
    const SourcePos pos = e->src.begin(errors[i].first);
    EXPECT_EQ(pos.line, want[i].line);
    EXPECT_EQ(pos.column, want[i].column);
  }
  EXPECT_NE(render(e->output).find("trait __Impl_ok__"), std::string::npos) << render(e->output);
}

// What no generic can shadow stays allowed: a path's later segments, a
// lifetime and a binding's associated type. A path's first segment can.
TEST(ImplRewrite, AMethodGenericShadowsOnlyWhatItCan) {
  auto e = expand("impl<'a> Tr<'a, Item = u8> for m::U {\n fn f<U, Item, a>(&self) {}\n"
                  " fn g<m>(&self) {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u) << render(e->output);
  EXPECT_EQ(errors[0].message, "unsupported by #[unsafe_target_feature(...)]: the generic "
                               "parameter `m` shadows the `m` of the `impl` header, which the "
                               "rewritten method names; rename it");
  EXPECT_EQ(e->src.begin(errors[0].first).line, 3u);
  EXPECT_NE(render(e->output).find("trait __Impl_f__"), std::string::npos) << render(e->output);
}

TEST(ImplRewrite, SeveralMethodErrorsInOneBlock) {
  auto e = expand("impl S { const fn a() {} fn ok() {} async fn b() {} }");
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 2u) << render(e->output);
  EXPECT_EQ(e->src.begin(errors[0].first).column, 10u);
  EXPECT_EQ(e->src.begin(errors[1].first).column, 37u);
  EXPECT_NE(render(e->output).find("fn _impl_ok"), std::string::npos);
}

TEST(ImplRewrite, AttributeOnOneMethodKeepsTheReceiverError) {
  // On a method by itself the attribute sees a free function.
  auto e = expand("fn f(&self) {}");
  // Column 6 is the `&` of `&self`. The message is kReceiverMsg, not the kUnsupportedMsg that a
  // refused receiver inside an impl block gets.
  expect_only_error(*e, kReceiverMsg, 1, 6);
}

TEST(ImplSpans, GeneratedNamesAndCallTokens) {
  auto e = expand("impl Tr for S { fn get(mut self) {} }");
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
      EXPECT_EQ(e->src.begin(t.span).column, 28u);
    }
  }
}

// The import's names resolve at the call site while pointing at the user's
// path: a 2015 `use` then means what the impl header means, and rustc does
// not call an import of a trait the body never uses unused.
TEST(ImplSpans, TraitImportResolvesAtTheCallSite) {
  // The trait is given as a path because a single name produces no import, as the row
  // `a_single_name_is_in_scope_already` shows.
  auto e = expand("impl api::Sum for S { fn total(&self) -> u32 { 0 } }");
  const auto flat = e->output.flat();
  std::vector<const Token*> names;
  // The user's item contains no `use`, so the first one in the output is the generated import.
  for (std::size_t i = 0; i < flat.size(); ++i) {
    if (flat[i].is_keyword("use")) {
      // The offsets are 1 and 4 because `::` is two tokens: after `use` come `api`, `:`, `:`,
      // `Sum`. The pointers lead into `flat`, which outlives them.
      names = {&flat[i + 1], &flat[i + 4]};  // `api`, `::`, `Sum`
      break;
    }
  }
  // Fails with the whole output if no `use` was found, before the list is indexed.
  ASSERT_EQ(names.size(), 2u) << render(e->output);
  // The impl header opens the output, so token 0 is `impl`, 1 is `api`, 2 and 3 are the colons and
  // 4 is `Sum`.
  const Token* header_api = &flat[1];
  const Token* header_sum = &flat[4];
  // Confirms the fixed positions before any span is compared. If something were put in front of
  // the header, the test would stop here with a clear reason.
  ASSERT_EQ(header_api->text, "api");
  ASSERT_EQ(header_sum->text, "Sum");
  EXPECT_EQ(names[0]->text, "api");
  // The expected span is derived from the header's own token, so the check covers both halves: the
  // place the name points to and the way it is resolved.
  EXPECT_EQ(names[0]->span, resolved_at_call_site(header_api->span));
  EXPECT_EQ(names[1]->text, "Sum");
  EXPECT_EQ(names[1]->span, resolved_at_call_site(header_sum->span));
}

// The forms that depend on the compiler: a safe `#[target_feature]` inner
// function or sibling method from 1.86, `unsafe fn` under `forbid` before it
// and in every trait impl's method; `impl Trait` returned from a trait
// impl's method needs 1.75.
struct CompilerCase {
  // Also the last part of the test name, so the version is written with underscores, as in
  // `safe_inner_function_from_1_86`.
  const char* name;
  // The x of Rust 1.x. The value 0 stands for an unknown compiler, for which the oldest form is
  // expected.
  std::uint32_t minor;
  const char* item;
  std::vector<std::string> present = {};
  std::vector<std::string> absent = {};
};

// Like MethodFormParts, with a compiler version added to each row.
class CompilerForms : public ::testing::TestWithParam<CompilerCase> {};

TEST_P(CompilerForms, FollowTheVersion) {
  const CompilerCase& c = GetParam();
  // The version is passed explicitly, so the result does not depend on the compiler installed
  // where the tests run.
  expect_pieces(*run_macro(unsafe_target_feature, R"("avx2")", c.item, RustcVersion{c.minor}),
                c.present, c.absent);
}

const CompilerCase kCompilerForms[] = {
    {.name = "safe_inner_function_from_1_86",
     .minor = 86,
     .item = "fn f(p: *const u8) -> u8 { 0 }",
     .present = {"#[target_feature(enable = \"avx2\")] fn _impl_f(p: *const u8) -> u8 { 0 }"},
     .absent = {"unsafe fn", "unsafe_op_in_unsafe_fn"}},
    {.name = "unsafe_inner_function_under_forbid_before_1_86",
     .minor = 85,
     .item = "fn f(p: *const u8) -> u8 { 0 }",
     .present = {"#[target_feature(enable = \"avx2\")] #[forbid(unsafe_op_in_unsafe_fn)] "
                 "unsafe fn _impl_f(p: *const u8) -> u8 { 0 }"}},
    {.name = "unknown_compiler_takes_the_oldest_form",
     .minor = 0,
     .item = "mod m { fn f() {} }",
     .present = {"#[forbid(unsafe_op_in_unsafe_fn)] unsafe fn _impl_f() {}"}},
    {.name = "trait_impl_methods_keep_unsafe_fn_under_forbid",
     .minor = 86,
     .item = "impl Tr for S { fn f(&self) {} }",
     .present = {"#[forbid(unsafe_op_in_unsafe_fn)] unsafe fn _impl_f(&self) {}"}},
    {.name = "safe_sibling_method_from_1_86",
     .minor = 86,
     .item = "impl S { fn f(&self) {} }",
     .present = {"#[target_feature(enable = \"avx2\")] fn _impl_f(&self) {}"},
     .absent = {"unsafe fn", "unsafe_op_in_unsafe_fn"}},
    {.name = "unsafe_sibling_method_under_forbid_before_1_86",
     .minor = 85,
     .item = "impl S { fn f(&self) {} }",
     .present = {"#[forbid(unsafe_op_in_unsafe_fn)] unsafe fn _impl_f(&self) {}"}},
    {.name = "impl_trait_returned_from_a_method_from_1_75",
     .minor = 75,
     .item = "impl Tr for S { fn f(&self) -> impl Iterator<Item = u8> { None.into_iter() } }",
     .present = {"unsafe fn _impl_f(&self) -> impl Iterator<Item = u8> ;"}},
    {.name = "impl_trait_returned_from_a_sibling_on_any_compiler",
     .minor = 63,
     .item = "impl S { fn f(&self) -> impl Copy { 0 } }",
     .present = {"unsafe fn _impl_f(&self) -> impl Copy { 0 }"}},
    // Clippy holds these two methods to one body, which the call of the
    // inner function never is: the impl allows the lint that would fire on
    // the macro's tokens, on the compilers whose clippy has it.
    {.name = "clone_of_clone_allows_the_canonical_body_lint",
     .minor = 73,
     .item = "impl Clone for C { fn clone(&self) -> Self { *self } }",
     .present = {"#[allow(clippy::non_canonical_clone_impl)] impl Clone for C"}},
    {.name = "partial_cmp_of_partial_ord_allows_the_canonical_body_lint",
     .minor = 73,
     .item = "mod m { impl core::cmp::PartialOrd for C { fn partial_cmp(&self, o: &Self) -> "
             "Option<Ordering> { None } } }",
     .present = {"#[allow(clippy::non_canonical_partial_ord_impl)] impl core::cmp::PartialOrd"}},
    {.name = "no_canonical_body_lint_before_1_73",
     .minor = 72,
     .item = "impl Clone for C { fn clone(&self) -> Self { *self } }",
     .absent = {"clippy"}},
    {.name = "other_methods_and_impls_allow_nothing",
     .minor = 73,
     .item = "mod m { impl Clone for C { fn clone_from(&mut self, o: &Self) {} } impl C { fn "
             "clone(&self) -> Self { *self } } impl Ord for C { fn partial_cmp(&self) {} } }",
     .absent = {"clippy::non_canonical"}},
    {.name = "impl_trait_returned_from_a_free_function_on_any_compiler",
     .minor = 63,
     .item = "fn f() -> impl Copy { 0 }",
     .present = {"unsafe fn _impl_f() -> impl Copy { 0 }"}},
};

// These rows are listed under `Rustc/CompilerForms`; the single test below is listed under
// `CompilerForms`.
INSTANTIATE_TEST_SUITE_P(Rustc, CompilerForms, ::testing::ValuesIn(kCompilerForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompilerForms, ImplTraitReturnedFromAMethodBefore175IsAnErrorAtImpl) {
  auto e = run_macro(unsafe_target_feature, R"("avx2")",
                     "impl Tr for S {\n fn a(&self) {}\n fn f(&self) -> Option<impl Copy> { None } }",
                     RustcVersion{74});
  const auto errors = find_compile_errors(e->output);
  ASSERT_EQ(errors.size(), 1u) << render(e->output);
  EXPECT_EQ(errors[0].message, std::string(kImplTraitReturnNeeds175));
  const SourcePos pos = e->src.begin(errors[0].first);
  EXPECT_EQ(pos.line, 3u);
  EXPECT_EQ(pos.column, 24u);
  // Only that method is replaced by the error: the one before it is rewritten.
  EXPECT_NE(render(e->output).find("_impl_a"), std::string::npos);
}

}  // namespace
}  // namespace tfwrap
