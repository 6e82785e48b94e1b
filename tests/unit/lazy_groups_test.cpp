// The compiler's path with group contents sent on demand: the shim sends
// each stream one level deep and the core asks for the content of the groups
// it looks into. Driven by the C++ stand-in for the shim (tests/support/fake_shim).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/flat.hpp"
#include "expand.hpp"
#include "fake_shim.hpp"
#include "harness.hpp"
#include "support.hpp"
#include "test_codec.hpp"

namespace tfwrap {
namespace {

using testing::Source;
using testing::with_fragments;

struct BridgeCase {
  const char* name;
  std::uint32_t which;
  std::uint32_t arg_trees;  // the first trees of `source` are the arguments
  const char* source;     // `$N` is an invisible group holding fragments[N]
  std::vector<std::string> fragments;
};

class ThroughTheBridge : public ::testing::TestWithParam<BridgeCase> {};

// Whatever the core fetches, the output is what it makes of the whole
// streams; and every kind of spoilt answer ends the expansion as bad input.
TEST_P(ThroughTheBridge, AgreesWithTheDirectExpansion) {
  const BridgeCase& c = GetParam();
  Source src;
  const TokenStream all = with_fragments(src, c.source, c.fragments);
  const std::uint32_t split = all.first_trees(c.arg_trees).flat_size();
  const auto spans = static_cast<std::uint32_t>(src.map().size());
  EXPECT_EQ(fuzz::check_bridge_agrees(c.which, all, split, spans), std::nullopt);
  for (int f = 1; f < fuzz::kFaultCount; ++f) {
    for (std::uint32_t at : {0u, 1u, 3u}) {
      EXPECT_EQ(fuzz::check_bridge_agrees(c.which, all, split, spans, static_cast<fuzz::Fault>(f),
                                          at),
                std::nullopt)
          << "fault " << f << " at answer " << at;
    }
  }
}

const BridgeCase kBridgeCases[] = {
    {"function_with_nested_body", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" pub fn f(x: &[u8; 4], y: (u8, u16)) -> [u32; 2] { let z = [(x[0] + 1) as u32]; { z } })",
     {}},
    {"inner_attributes_rebuild_the_body", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" fn f() { #![allow(unused)] let v = vec![(1, 2)]; })", {}},
    {"unsafe_function", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" #[doc = "x"] unsafe fn f(p: *const u8) -> u8 { *p })", {}},
    {"trait_impl_with_projection_in_a_nested_body_group", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl<T: Copy> Iterator for W<T> { type Item = T;
        fn next(&mut self) -> Option<T> { if true { let x: Option<Self::Item> = None; x } else { None } } })",
     {}},
    {"self_by_value_inside_a_tuple", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl S { fn pair(self, o: (Self, u8)) -> [Self; 2] { [self, o.0] } })", {}},
    {"lone_method_naming_self_deep_down", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" fn f(x: Option<(u8, [Self; 1])>) {})", {}},
    {"module_with_items", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2,fma" mod m { use std::arch::x86_64::*; pub struct S(u8);
        impl S { pub fn get(&self) -> u8 { (self.0) } }
        mod inner { pub(crate) fn g(a: u8) -> u8 { { a } } } })",
     {}},
    {"specialized_module_with_markers", TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, 4,
     R"("sse2", conditional("avx2", target_feature = "avx2") mod simd {
        #[for_target_feature("sse2")] const W: usize = 4;
        #[for_target_feature("avx2")] const W: usize = 8;
        pub fn lanes() -> usize { (W) } })",
     {}},
    {"error_inside_a_nested_type", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" fn f(x: (u8, [u8; ])) {})", {}},
    {"error_in_the_arguments_group", TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, 1,
     R"(conditional("avx2") mod m {})", {}},
    {"fragment_after_an_operator_in_a_module", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" mod m { const X: u32 = 10 * $0; fn f() -> u32 { X * $1 } })",
     {"2 + 3", "(1) + 1"}},
    {"fragment_inside_a_fragment_after_an_operator", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" mod m { const X: u32 = 10 * $0; })", {"2 * $1", "1 + 1"}},
    {"fragment_parameters_and_body", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" fn f($0: $1) -> u8 $2)", {"mut x", "u8", "{ x + (1) }"}},
    {"feature_literal_in_a_fragment", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"($0 fn f() { (1) })", {R"("avx2")"}},
    {"specialize_feature_in_a_fragment", TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, 1,
     R"($0 mod m { fn f() {} })", {R"("avx2")"}},
    {"where_clause_ending_in_a_group_that_ends_with_a_comma", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl<F> W<F> { fn f(x: Self) -> u8 where F: Fn(u8,) { 0 } })", {}},
    {"item_fragment_among_methods", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl S { $0 fn h(self) {} })", {"fn g(&self) -> u8 { (1) }"}},
    {"meta_fragment_in_an_inner_attribute", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" fn f() { #![$0] (1) })", {"allow(unused)"}},
    {"type_fragment_ending_a_where_clause", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl S { fn f<F>(a: Self, f: F) where F: $0 {} })", {"Fn(u8,)"}},
    {"block_fragment_naming_a_projection_in_a_trait_impl", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl Iterator for S { type Item = u8; fn next(&mut self) -> Option<u8> $0 })",
     {"{ let x: Option<Self::Item> = None; x }"}},
    {"specialize_with_fragments_in_arguments_attributes_and_bodies",
     TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, 4,
     R"("sse2", conditional($0, $1) mod m { #[for_target_feature($0)] fn f() -> u8 { 3 * $2 } })",
     {R"("avx2")", R"(target_feature = "avx2")", "1 + 1"}},
    // `$ crate` goes as the compiler's `$crate`, an identifier with an
    // origin, and must come back by it wherever the core copies it.
    {"dollar_crate_in_a_signature", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" pub(in $crate::m) fn f(_: $crate::A, y: $0) -> $crate::B<$crate::C> { $crate::g() })",
     {"$crate::D"}},
    {"dollar_crate_in_an_unsafe_fn", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" unsafe fn f(x: $crate::A) -> $crate::B { x })", {}},
    {"dollar_crate_in_impl_headers", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl $crate::Tr for $crate::S { fn f(&self, _: $crate::A) -> Self { *self } })", {}},
    {"dollar_crate_in_a_module", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" mod m { use $crate::{a, b::c}; #[$crate::attr] fn f() -> $crate::A { 0 }
        $crate::mac!(); impl $crate::Tr for S { fn g(_: u8) {} } })", {}},
    // The names the inner function and the local trait avoid are read from
    // the item's text, without fetching the body they stand in.
    {"generated_names_avoid_names_deep_in_a_body", TFWRAP_UNSAFE_TARGET_FEATURE, 1,
     R"("avx2" impl S { fn f(&self) -> u8 { { [(__Impl_f__, _impl_f)] } } } )", {}},
    {"dispatched_module", TFWRAP_DISPATCH, 0,
     R"(#[unsafe_target_feature_specialize("sse2", "avx2")] pub mod m { use super::V;
        #[for_target_feature("sse2")] pub fn f(v: V, _: (u8, [u8; 2])) -> u8 { { 1 } }
        #[for_target_feature("avx2")] pub fn f(w: V, _: (u8, [u8; 2])) -> u8 { { 2 } }
        #[cfg(test)] mod tests { #[test] fn t() { let __tfwrap_level = 1; } } })", {}},
    {"dollar_crate_in_a_specialised_module", TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, 1,
     R"("avx2" pub mod m { use $crate::Acc; pub fn f(_: Acc) -> $crate::Acc { Acc } })", {}},
};

INSTANTIATE_TEST_SUITE_P(LazyGroups, ThroughTheBridge, ::testing::ValuesIn(kBridgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The `Self` search follows a lazy group into its content where it stands,
// and from some depth on searches a loaded copy instead: a `Self` below that
// depth, in a type the parser entered or in a const default it never looked
// into, is still found first, before a shallower one after it.
TEST(LazyGroups, ASelfDeepInsideLazyGroupsIsTheOneReported) {
  const int depth = 100;
  const std::string deep_type = std::string(depth, '(') + "Self" + std::string(depth, ')');
  std::string deep_block;
  for (int i = 0; i < depth; ++i) deep_block += "{ ";
  deep_block += "Self";
  for (int i = 0; i < depth; ++i) deep_block += " }";
  for (const std::string& text :
       {R"("avx2" fn f(x: )" + deep_type + ", y: Self) {}",
        R"("avx2" fn f<const N: usize = )" + deep_block + ">(y: Self) {}"}) {
    Source src;
    const TokenStream all = src.lex(text);
    const auto spans = static_cast<std::uint32_t>(src.map().size());
    EXPECT_EQ(fuzz::check_bridge_agrees(TFWRAP_UNSAFE_TARGET_FEATURE, all, 1, spans), std::nullopt)
        << text;
    ExpandContext cx{src.arena(), src.call_site()};
    const TokenStream out =
        unsafe_target_feature(cx, all.slice(0, 1), all.slice(1, all.flat_size()));
    const auto errors = testing::find_compile_errors(out);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_EQ(src.begin(errors[0].first).column, text.find("Self") + 1) << text;
  }
}

/// The origins of the groups at any depth inside the group `head` of `all`,
/// as the shim numbered them.
std::vector<std::uint32_t> origins_inside(const fuzz::FakeShim& shim, const Token* head) {
  std::vector<std::uint32_t> inside;
  for (std::uint32_t o = 0; o < shim.group_count(); ++o) {
    const Token* g = shim.group(o);
    if (g > head && g < head + head->tree_size()) inside.push_back(o);
  }
  return inside;
}

// A body the rewrite only copies is not fetched: the core looks at its first
// three trees for an inner attribute, and nothing inside crosses, in a
// function, a method or a module's function. With an inner attribute the
// body is fetched one level deep, and the groups in it stay behind.
TEST(LazyGroups, BodiesAreOnlyLookedAtWhereTheyStart) {
  const struct {
    const char* item;
    bool fetched;
  } cases[] = {
      {"fn f(x: u32) -> u32 { let y = (x + 1) * [2][0]; { y } }", false},
      {"impl S { fn f(&self) -> u32 { let y = (self.0 + 1) * [2][0]; { y } } }", false},
      {"mod m { fn f(x: u32) -> u32 { let y = (x + 1) * [2][0]; { y } } }", false},
      {"fn f(x: u32) -> u32 { #![allow(unused)] let y = (x + 1) * [2][0]; { y } }", true},
  };
  for (const auto& c : cases) {
    Source src;
    const TokenStream args = src.lex(R"("avx2")");
    const TokenStream tokens = src.lex(c.item);
    fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()));
    const fuzz::FakeShim::Call call = shim.expand(TFWRAP_UNSAFE_TARGET_FEATURE, args, tokens);
    ASSERT_EQ(call.code, TFWRAP_OK) << c.item;
    EXPECT_FALSE(shim.asked_twice()) << c.item;
    // The body: the brace group that starts with `let` or `#`.
    const Token* body = nullptr;
    std::uint32_t body_origin = 0;
    for (std::uint32_t o = 0; o < shim.group_count(); ++o) {
      const Token* g = shim.group(o);
      if (g->is_group(Delimiter::Brace) && g->size > 0 &&
          (g[1].is_keyword("let") || g[1].is_punct('#'))) {
        body = g, body_origin = o;
      }
    }
    ASSERT_NE(body, nullptr) << c.item;
    EXPECT_EQ(shim.asked(body_origin), c.fetched) << c.item;
    EXPECT_EQ(shim.peeked(body_origin), !c.fetched) << c.item;
    // The statements' groups, leaving out an inner attribute (its brackets
    // are parsed): `(x + 1)`, `[2]`, `[0]` and `{ y }`, numbered only when
    // the body was fetched, and never fetched themselves.
    const Token* attr = c.fetched ? body + 3 : nullptr;
    std::vector<std::uint32_t> statements;
    for (const std::uint32_t o : origins_inside(shim, body)) {
      const Token* g = shim.group(o);
      if (attr == nullptr || g < attr || g >= attr + attr->tree_size()) statements.push_back(o);
    }
    EXPECT_EQ(statements.size(), c.fetched ? 4u : 0u) << c.item;
    for (const std::uint32_t o : statements) {
      EXPECT_FALSE(shim.asked(o) || shim.peeked(o)) << c.item << ": group " << o << " fetched";
    }
  }
}

// A body that comes back unchanged goes back as one record with its origin
// and no content, though the core looked at how it starts: the shim re-emits its
// own group.
TEST(LazyGroups, UnchangedBodiesGoBackByOrigin) {
  Source src;
  const TokenStream args = src.lex(R"("avx2")");
  const TokenStream item = src.lex("fn f() { g((1, 2)); }");
  fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()));
  const fuzz::FakeShim::Call call = shim.expand(TFWRAP_UNSAFE_TARGET_FEATURE, args, item);
  ASSERT_EQ(call.code, TFWRAP_OK);
  auto out = fuzz::decode_output(call.output, {.span_count = static_cast<std::uint32_t>(src.map().size()),
                                        .literal_count = 0,
                                        .group_count = shim.group_count()});
  ASSERT_TRUE(out.ok()) << out.error().message;
  std::vector<Token> lazy;
  for (const Token& t : out->flat()) {
    if (t.lazy) lazy.push_back(t);
  }
  ASSERT_EQ(lazy.size(), 1u) << testing::render(*out);
  EXPECT_EQ(lazy[0].size, 0u);
  const Token* body = shim.group(lazy[0].origin);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->is_group(Delimiter::Brace));
  EXPECT_EQ(body->size, 7u) << "the original body: g ( ( 1 , 2 ) ) ;";
  EXPECT_TRUE(shim.peeked(lazy[0].origin));
}

// A spoilt answer is reported, with what went wrong, instead of an output.
TEST(LazyGroups, SpoiltAnswersAreReportedAsBadInput) {
  const struct {
    fuzz::Fault fault;
    const char* message;
  } cases[] = {
      {fuzz::Fault::Refuse, "the shim has no content for group"},
      {fuzz::Fault::Truncate, "truncated record"},
      {fuzz::Fault::BadTag, "unknown record tag 255"},
      {fuzz::Fault::BadOrigin, "group origin"},
      {fuzz::Fault::ShrinkTables, "table sizes shrank"},
      {fuzz::Fault::Trailing, "trailing bytes"},
      {fuzz::Fault::FullGroup, "unknown record tag 40"},
      {fuzz::Fault::StaleOrigin, "names a group sent before"},
  };
  for (const auto& c : cases) {
    Source src;
    const TokenStream args = src.lex(R"("avx2")");
    const TokenStream item = src.lex("fn f(x: u8) { x; }");
    fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()), c.fault, 0);
    const fuzz::FakeShim::Call call = shim.expand(TFWRAP_UNSAFE_TARGET_FEATURE, args, item);
    EXPECT_TRUE(shim.faulted());
    EXPECT_EQ(call.code, TFWRAP_BAD_INPUT);
    const std::string message(call.output.begin(), call.output.end());
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(shim.requests(), 1u) << "no request after a failed one";
  }
}

// Only the bridge makes lazy groups, and each of its streams carries the
// bridge's source. A lazy group reached in a stream without one is a fault
// of the core: it throws, which the entry reports as an internal error,
// instead of reading as an empty group and printing a wrong expansion.
TEST(LazyGroups, ALazyGroupWithoutASourceIsAnInternalError) {
  Source src;
  const TokenStream args = src.lex(R"("avx2")");
  // `fn f(x: u8) {}` with its parameter list sent lazily.
  const TokenStream whole = src.lex("fn f(x: u8) {}");
  std::vector<Token> tokens;
  for (TreeIterator it(whole.flat().data(), whole.flat().data() + whole.flat_size()); !it.done();
       it.next()) {
    Token t = *it;
    if (t.is_group(Delimiter::Parenthesis)) {
      t.lazy = true;
      t.size = 0;
      t.origin = 0;
    }
    tokens.push_back(t);
  }
  const TokenStream item(std::move(tokens));
  const std::uint32_t parens = 2;
  ASSERT_TRUE(item.flat()[parens].lazy);
  const auto throws = [](auto&& use) {
    try {
      use();
    } catch (const std::logic_error& e) {
      return std::string(e.what()).find("lazy group 0") != std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(throws([&] { (void)item.group_content(parens); }));
  EXPECT_TRUE(throws([&] { (void)item.group_start(parens, 3); }));
  EXPECT_TRUE(throws([&] { (void)item.loaded(); }));
  Arena arena;
  ExpandContext cx{arena, kBridgeCallSite};
  EXPECT_TRUE(throws([&] { (void)unsafe_target_feature(cx, args, item); }));
}

}  // namespace
}  // namespace tfwrap
