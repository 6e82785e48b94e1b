// Every path form in every path position of the grammar: each form either
// parses and prints back exactly, or is rejected (qualified paths outside
// types, `<...>` and `Fn()` sugar in module-style paths, any arguments in
// macro names and `use`). Attribute and visibility paths take `::<...>`
// (the compiler itself reports generic arguments there).
#include <gtest/gtest.h>

#include "fake_shim.hpp"
#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::printed;
using testing::Source;
using testing::token_difference;

// Which kinds of position a form is valid in.
enum Where : unsigned {
  kType = 1,   // a type, or the type on the left of a where predicate
  kTrait = 2,  // the trait of an impl, a bound
  kMod = 4,    // attributes, `pub(in ...)`
  kName = 8,   // macro names, `use`
  kAll = kType | kTrait | kMod | kName,
};

struct PathForm {
  const char* name;
  const char* text;
  unsigned valid;
};

const PathForm kForms[] = {
    {"global", "::a::B", kAll},
    {"global_one_segment", "::Copy", kAll},
    {"crate", "crate::a::B", kAll},
    {"self", "self::B", kAll},
    {"super", "super::super::B", kAll},
    {"self_type", "Self::B", kAll},
    {"qualified", "<T as Tr>::B", kType},
    {"qualified_global", "<::a::T as ::b::Tr<u8>>::B::C", kType},
    // Not `<T>::B`: after `impl`, `<T>` opens generics (`impl<T> ::B for S`).
    {"qualified_no_trait", "<[T]>::B", kType},
    {"generic_args", "a::B<u8, crate::C>", kType | kTrait},
    {"turbofish", "a::B::<u8>::C", kType | kTrait | kMod},
    {"global_generic_args", "::a::B<::c::D>", kType | kTrait},
    {"fn_sugar", "::a::Fn(u8) -> (u8)", kType | kTrait},
    // `$crate` as `macro_rules!` hands it over: one identifier, which only
    // the compiler makes (the tests make it with `with_compiler_idents`).
    {"dollar_crate", "$crate::a::B", kAll},
    {"dollar_crate_one_segment", "$crate::B", kAll},
    {"dollar_crate_generic_args", "$crate::a::B<$crate::C>", kType | kTrait},
    {"dollar_crate_turbofish", "$crate::a::B::<u8>::C", kType | kTrait | kMod},
    {"dollar_crate_fn_sugar", "$crate::Fn(u8) -> ($crate::C)", kType | kTrait},
    {"qualified_dollar_crate", "<$crate::T as $crate::Tr>::B", kType},
    // Only the first segment may be `$crate`, and never after `::`.
    {"dollar_crate_later", "a::$crate::B", 0},
    {"global_dollar_crate", "::$crate::B", 0},
    {"qualified_then_dollar_crate", "<T as Tr>::$crate::B", 0},
};

// `$crate` starts a `use` tree, and only the whole tree.
TEST(DollarCratePaths, OnlyStartUseTrees) {
  const std::pair<const char*, bool> cases[] = {
      {"use $crate::Acc;", true},
      {"use $crate::{a, b::{c, d as e}, f::*};", true},
      {"use $crate::a as b;", true},
      {"pub(in $crate::m) use $crate::a::*;", true},
      {"use a::$crate::b;", false},
      {"use ::$crate::b;", false},
      {"use a::{$crate::b};", false},
      {"use $crate::{$crate::b};", false},
  };
  for (const auto& [text, valid] : cases) {
    Source src;
    const TokenStream tokens = fuzz::with_compiler_idents(src.lex(text));
    auto file = parse_file(tokens, src.call_site());
    EXPECT_EQ(file.ok(), valid) << text;
    if (file.ok()) {
      EXPECT_EQ(token_difference(tokens, printed(src, *file)), "") << text;
    } else {
      EXPECT_EQ(file.error().message, "`$crate` in paths can only be used in start position")
          << text;
    }
  }
}

struct PathPosition {
  const char* name;
  const char* before;
  const char* after;
  Where kind;
};

const PathPosition kPositions[] = {
    {"param_type", "fn f(x: ", ") {}", kType},
    {"return_type", "fn f() -> ", " {}", kType},
    {"reference", "type A = &'a ", ";", kType},
    {"generic_argument", "type A = Vec<", ">;", kType},
    {"type_param_default", "struct S<T = ", ">(T);", kType},
    {"impl_self_type", "impl ", " {}", kType},
    {"impl_trait_self_type", "impl Tr for ", " {}", kType},
    {"where_bounded_type", "fn f() where ", ": Copy {}", kType},
    {"const_type", "const C: ", " = 1;", kType},
    {"impl_trait", "impl ", " for S {}", kTrait},
    {"impl_negative_trait", "impl !", " for S {}", kTrait},
    {"unsafe_impl_generic_trait", "unsafe impl<T> ", " for S<T> {}", kTrait},
    {"type_param_bound", "fn f<T: ", ">() {}", kTrait},
    {"second_bound", "fn f<T: Copy + ", ">() {}", kTrait},
    {"where_bound", "fn f() where T: 'a + ", " {}", kTrait},
    {"higher_ranked_bound", "fn f() where T: for<'a> ", " {}", kTrait},
    {"dyn_bound", "type A = dyn Send + ", ";", kTrait},
    {"impl_trait_type", "fn f(_: impl ", ") {}", kTrait},
    {"supertrait", "trait X: ", " {}", kTrait},
    {"assoc_type_bound", "type A: ", ";", kTrait},
    {"attribute", "#[", "] fn f() {}", kMod},
    {"attribute_list", "#[", "(x)] fn f() {}", kMod},
    {"attribute_value", "#[", " = 1] fn f() {}", kMod},
    {"inner_attribute", "mod m { #![", "] }", kMod},
    {"visibility", "pub(in ", ") struct S;", kMod},
    {"macro_parens", "", "!(x);", kName},
    {"macro_braces", "", "! { x }", kName},
    {"macro_type", "type A = ", "!(x);", kName},
    {"use", "use ", ";", kName},
    {"use_group", "use ", "::{x, y::*};", kName},
    {"use_renamed", "use ", " as z;", kName},
    {"pub_in_module", "mod m { pub(in ", ") fn f() {} }", kMod},
};

struct PathCase {
  std::string name;
  std::string source;
  bool valid;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<PathCase> path_cases() {
  std::vector<PathCase> cases;
  for (const PathPosition& p : kPositions) {
    for (const PathForm& f : kForms) {
      cases.push_back({.name = std::string(p.name) + "__" + f.name,
                       .source = std::string(p.before) + f.text + p.after,
                       .valid = (f.valid & p.kind) != 0});
    }
  }
  return cases;
}

class PathForms : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathForms, ParseWhereValidAndPrintBack) {
  const PathCase& c = GetParam();
  Source src;
  const TokenStream tokens = fuzz::with_compiler_idents(src.lex(c.source));
  auto file = parse_file(tokens, src.call_site());
  if (!c.valid) {
    EXPECT_FALSE(file.ok()) << c.source << " parsed";
    return;
  }
  ASSERT_TRUE(file.ok()) << c.source << ": " << file.error().message << " at "
                         << testing::position(src, file.error().first);
  EXPECT_EQ(token_difference(tokens, printed(src, *file)), "") << c.source;
}

INSTANTIATE_TEST_SUITE_P(Positions, PathForms, ::testing::ValuesIn(path_cases()),
                         [](const auto& info) { return info.param.name; });

// The trait of an impl keeps its path structure, whatever its form.
TEST(ImplTraitPath, HoldsLeadingColonAndSegments) {
  struct Case {
    const char* source;
    bool leading_colon;
    std::size_t segments;
  };
  const Case cases[] = {
      {"impl ::std::error::Error for E {}", true, 3},
      {"impl ::Copy for T {}", true, 1},
      {"impl crate::a::Tr<u8> for T {}", false, 3},
      {"impl<T> super::Tr::<T> for T {}", false, 2},
  };
  for (const Case& c : cases) {
    Source src;
    const TokenStream tokens = src.lex(c.source);
    auto item = parse_item(tokens, src.call_site());
    ASSERT_TRUE(item.ok()) << c.source << ": " << item.error().message;
    const auto* impl = item->as_impl();
    ASSERT_NE(impl, nullptr) << c.source;
    ASSERT_TRUE(impl->trait_part.has_value()) << c.source;
    EXPECT_EQ(impl->trait_part->path.leading_colon, c.leading_colon) << c.source;
    EXPECT_EQ(impl->trait_part->path.segments.size(), c.segments) << c.source;
    EXPECT_EQ(token_difference(tokens, printed(src, *item)), "") << c.source;
  }
}

}  // namespace
}  // namespace tfwrap
