// Generics split into declaration form, argument form, turbofish and where
// clause, for functions and impl blocks.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::render;
using testing::expect_node;
using testing::Source;

struct SplitCase {
  const char* name;
  const char* item;  // a function or impl block
  const char* declaration;
  const char* arguments;
  const char* turbofish;
  const char* where;
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

const Generics& generics_of(const Item& item) {
  if (const auto* fn = item.as_fn()) return fn->sig.generics;
  return expect_node(item.as_impl()).generics;
}

template <class Print>
std::string form(Source& src, const Generics& g, Print print_form) {
  TokenBuilder out(src.arena(), src.call_site());
  print_form(out, g);
  return render(std::move(out).finish());
}

class GenericsSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GenericsSplit, GivesEachForm) {
  const SplitCase& c = GetParam();
  Source src;
  auto item = parse_item(src.lex(c.item), src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const Generics& g = generics_of(*item);
  // Expected forms are lexed too, so spacing compares exactly: the forms
  // print `<`, `>` and commas alone and `::` as a joint pair.
  auto expected = [&](const char* text) { return render(src.lex(text)); };
  EXPECT_EQ(form(src, g, [](TokenBuilder& o, const Generics& x) { print_declaration_form(o, x); }),
            expected(c.declaration));
  EXPECT_EQ(form(src, g, [](TokenBuilder& o, const Generics& x) { print_argument_form(o, x); }),
            expected(c.arguments));
  EXPECT_EQ(form(src, g, print_turbofish), expected(c.turbofish));
  EXPECT_EQ(form(src, g, print_where), expected(c.where));
}

const SplitCase kSplits[] = {
    {"none", "fn f() {}", "", "", "", ""},
    {"empty_brackets", "fn f<>() {}", "", "", "", ""},
    {"one_type", "fn f<T>() {}", "<T>", "<T>", ":: <T>", ""},
    {"lifetime_only", "fn f<'a>(x: &'a u8) {}", "< 'a>", "< 'a>", "", ""},
    {"defaults_dropped",
     "fn f<'a, 'b: 'a, T: Copy + 'a = u8, const N: usize = 3,>() {}",
     "< 'a, 'b: 'a, T: Copy + 'a, const N: usize>", "< 'a, 'b, T, N>", ":: <T, N>", ""},
    {"attributes_kept_in_declaration_only",
     "fn f<#[cfg(x)] 'a, #[cfg(y)] T: ?Sized, #[cfg(z)] const N: u8>() {}",
     "< #[cfg(x)] 'a, #[cfg(y)] T: ?Sized, #[cfg(z)] const N: u8>", "< 'a, T, N>", ":: <T, N>", ""},
    {"lifetimes_first", "fn f<T, 'a, U, 'b>() {}", "< 'a, 'b, T, U>", "< 'a, 'b, T, U>", ":: <T, U>", ""},
    {"where_as_written", "fn f<T>() where T: Copy, for<'a> &'a T: Send, {}", "<T>", "<T>", ":: <T>",
     "where T: Copy, for<'a> &'a T: Send,"},
    {"where_without_params", "fn f() where u8: Copy {}", "", "", "", "where u8: Copy"},
    {"bounds_with_generic_args", "fn f<F: Fn(u8) -> Vec<u8>, I: Iterator<Item = F>>() {}",
     "<F: Fn(u8) -> Vec<u8>, I: Iterator<Item = F>>", "<F, I>", ":: <F, I>", ""},
    {"empty_bound", "fn f<T:>() {}", "<T:>", "<T>", ":: <T>", ""},
    {"impl_block", "impl<'a, T: Tr<'a> + Copy = u8, const N: usize> S<'a, T, N> where T: Copy {}",
     "< 'a, T: Tr<'a> + Copy, const N: usize>", "< 'a, T, N>", ":: <T, N>", "where T: Copy"},
};

INSTANTIATE_TEST_SUITE_P(Forms, GenericsSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

// Lifetimes a caller adds (a local trait's names for a supertrait's
// anonymous lifetimes) come first in both forms, also where the list has no
// parameters or no brackets of its own.
struct LeadingCase {
  const char* name;
  const char* item;
  const char* declaration;
  const char* arguments;
  friend void PrintTo(const LeadingCase& c, std::ostream* os) { *os << c.name; }
};

class GenericsSplitLeading : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(GenericsSplitLeading, PutsThemFirst) {
  const LeadingCase& c = GetParam();
  Source src;
  auto item = parse_item(src.lex(c.item), src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  const Generics& g = generics_of(*item);
  const std::string_view leading[] = {"__lt_0__", "__lt_1__"};
  auto expected = [&](const char* text) { return render(src.lex(text)); };
  EXPECT_EQ(form(src, g, [&](TokenBuilder& o, const Generics& x) {
              print_declaration_form(o, x, leading);
            }),
            expected(c.declaration));
  EXPECT_EQ(form(src, g, [&](TokenBuilder& o, const Generics& x) {
              print_argument_form(o, x, leading);
            }),
            expected(c.arguments));
}

const LeadingCase kLeading[] = {
    {"no_list", "impl S {}", "< '__lt_0__, '__lt_1__>", "< '__lt_0__, '__lt_1__>"},
    {"empty_brackets", "impl<> S {}", "< '__lt_0__, '__lt_1__>", "< '__lt_0__, '__lt_1__>"},
    {"before_everything", "impl<T: Copy, 'a> S<'a, T> {}",
     "< '__lt_0__: 'a, '__lt_1__: 'a, 'a, T: Copy>", "< '__lt_0__, '__lt_1__, 'a, T>"},
    // Declared, they outlive every lifetime of the list.
    {"outliving_each_own_lifetime", "impl<'a, T, 'b> S<'a, 'b, T> {}",
     "< '__lt_0__: 'a + 'b, '__lt_1__: 'a + 'b, 'a, 'b, T>", "< '__lt_0__, '__lt_1__, 'a, 'b, T>"},
};

INSTANTIATE_TEST_SUITE_P(Forms, GenericsSplitLeading, ::testing::ValuesIn(kLeading),
                         [](const auto& info) { return std::string(info.param.name); });

// The forms reuse the parameter list's own tokens; only a comma the list
// never had is new, with the call-site span, and nothing is glued by spacing.
TEST(GenericsSplitSpans, ReusesOriginalTokensAndSpellsOutMissingCommas) {
  Source src;
  const TokenStream tokens = src.lex("fn f<T: Copy, 'a>() {}");
  auto item = parse_item(tokens, src.call_site());
  ASSERT_TRUE(item.ok());
  const Generics& g = expect_node(item->as_fn()).sig.generics;
  const SpanId call_site = src.call_site();
  TokenBuilder out(src.arena(), call_site);
  print_declaration_form(out, g);
  const TokenStream decl = std::move(out).finish();
  ASSERT_EQ(render(decl), "< 'a , T : Copy >");
  const auto f = decl.flat();
  const auto& lt = expect_node(g.params[1].as_lifetime());
  const auto& ty = expect_node(g.params[0].as_type());
  EXPECT_EQ(f[0].span, g.lt->span);
  EXPECT_EQ(f[1].span, lt.apostrophe.span);
  EXPECT_EQ(f[2].span, lt.name.span);
  // `'a` had no comma after it: the one after it in the new order is new.
  EXPECT_TRUE(f[3].is_punct(','));
  EXPECT_EQ(f[3].span, call_site);
  EXPECT_EQ(f[4].span, ty.name.span);
  EXPECT_EQ(f.back().span, g.gt->span);
  for (const Token& t : f) {
    if (t.is_punct('>') || t.is_punct(',')) {
      EXPECT_EQ(t.spacing, Spacing::Alone);
    }
  }
}

TEST(GenericsSplitSpans, TurbofishColonsAreNewAndJoined) {
  Source src;
  auto item = parse_item(src.lex("fn f<T,>() {}"), src.call_site());
  ASSERT_TRUE(item.ok());
  const Generics& g = expect_node(item->as_fn()).sig.generics;
  const SpanId call_site = src.call_site();
  TokenBuilder out(src.arena(), call_site);
  print_turbofish(out, g);
  const TokenStream fish = std::move(out).finish();
  const auto f = fish.flat();
  ASSERT_EQ(f.size(), 5u);  // `::<T>`: the trailing comma is dropped
  EXPECT_EQ(f[0].spacing, Spacing::Joint);
  EXPECT_EQ(f[0].span, call_site);
  EXPECT_EQ(f[1].spacing, Spacing::Alone);
  EXPECT_EQ(f[2].span, g.lt->span);
}

}  // namespace
}  // namespace tfwrap
