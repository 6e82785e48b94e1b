// The nodes that are one of several kinds (Item, ImplMember, GenericParam,
// FnParam) have hand-written moves and move assignments (the tree is never
// copied): each must keep the kind and every token, also when it replaces a
// node of another kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::expect_node;
using testing::render;
using testing::Source;

// Moves a node of each kind over a node of every kind, and around, in every
// way a vector or a rewriter does, checking after each step that the node
// still prints as it was parsed. `make(i)` parses node `i` afresh (nodes
// are moved, never copied). `text` prints a node.
template <class Make, class Text>
void expect_every_pair_kept(std::size_t count, Make make, Text text) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string expected = text(make(i));
    for (std::size_t j = 0; j < count; ++j) {
      auto target = make(j);
      target = make(i);
      EXPECT_EQ(target.kind(), make(i).kind());
      EXPECT_EQ(text(target), expected);
      auto moved = std::move(target);
      EXPECT_EQ(text(moved), expected);
      auto other = make(j);
      other = std::move(moved);
      EXPECT_EQ(other.kind(), make(i).kind());
      EXPECT_EQ(text(other), expected);
    }
  }
}

template <class Node>
std::string printed_text(Source& src, const Node& node) {
  TokenBuilder out(src.arena(), src.call_site());
  print(out, node);
  return render(std::move(out).finish());
}

constexpr std::string_view kItems[] = {
    "fn f<'a: 'b, T: Copy = u8, const N: usize = 3>(x: &'a T, _: u8) -> u8 { 1 }",
    "impl<T> S<T> { fn m(&mut self, y: u8) {} const C: u8 = 1; fn no_body(); }",
    "mod m { fn g() {} struct S; }",
    "struct S(u8);",
    "fn no_body();",
};

TEST(TreeKinds, EveryKindSurvivesMovesAndAssignments) {
  Source src;
  const auto item = [&](std::size_t i) {
    auto parsed = parse_item(src.lex(kItems[i]), src.call_site());
    EXPECT_TRUE(parsed.ok()) << kItems[i] << ": " << parsed.error().message;
    return std::move(parsed).value();
  };
  EXPECT_EQ(item(0).kind(), Item::Kind::Fn);
  EXPECT_EQ(item(1).kind(), Item::Kind::Impl);
  EXPECT_EQ(item(2).kind(), Item::Kind::Mod);
  EXPECT_EQ(item(3).kind(), Item::Kind::Other);
  EXPECT_EQ(item(4).kind(), Item::Kind::Raw);
  expect_every_pair_kept(5, item, [&](const Item& n) { return printed_text(src, n); });

  const auto member = [&](std::size_t i) {
    Item impl = item(1);
    return std::move(impl.as_impl()->items.at(i));
  };
  EXPECT_EQ(member(0).kind(), ImplMember::Kind::Fn);
  EXPECT_EQ(member(1).kind(), ImplMember::Kind::Other);
  EXPECT_EQ(member(2).kind(), ImplMember::Kind::Raw);
  expect_every_pair_kept(3, member, [&](const ImplMember& n) { return printed_text(src, n); });

  // Parameters print without their comma; it is part of what a move keeps.
  const auto with_comma = [&](const auto& n, std::string text) {
    return n.comma ? text + " ," : text;
  };
  const auto generic = [&](std::size_t i) {
    Item fn = item(0);
    return std::move(fn.as_fn()->sig.generics.params.at(i));
  };
  EXPECT_EQ(generic(0).kind(), GenericParam::Kind::Lifetime);
  EXPECT_EQ(generic(1).kind(), GenericParam::Kind::Type);
  EXPECT_EQ(generic(2).kind(), GenericParam::Kind::Const);
  expect_every_pair_kept(3, generic, [&](const GenericParam& n) {
    TokenBuilder out(src.arena(), src.call_site());
    print(out, n, ParamDefault::Keep);
    return with_comma(n, render(std::move(out).finish()));
  });

  // The method's `&mut self` and `y: u8`, then the function's two.
  const auto param = [&](std::size_t i) {
    Item from = item(i < 2 ? 1 : 0);
    std::vector<FnParam>& params =
        i < 2 ? from.as_impl()->items.at(0).as_fn()->sig.params : from.as_fn()->sig.params;
    return std::move(params.at(i % 2));
  };
  EXPECT_EQ(param(0).kind(), FnParam::Kind::Receiver);
  EXPECT_EQ(param(1).kind(), FnParam::Kind::Typed);
  expect_every_pair_kept(4, param, [&](const FnParam& n) {
    return with_comma(n, printed_text(src, n));
  });
}

// Only the accessor of a node's own kind gives it.
TEST(TreeKinds, AccessorsOfOtherKindsGiveNull) {
  Source src;
  auto item = parse_item(src.lex("impl S { fn m(self) {} }"), src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_NE(item->as_impl(), nullptr);
  EXPECT_EQ(item->as_fn(), nullptr);
  EXPECT_EQ(item->as_mod(), nullptr);
  EXPECT_EQ(item->as_other(), nullptr);
  EXPECT_EQ(item->as_raw(), nullptr);
  const ImplMember& member = expect_node(item->as_impl()).items.at(0);
  EXPECT_NE(member.as_fn(), nullptr);
  EXPECT_EQ(member.as_other(), nullptr);
  EXPECT_EQ(member.as_raw(), nullptr);
  const FnParam& self = member.as_fn()->sig.params.at(0);
  EXPECT_NE(self.as_receiver(), nullptr);
  EXPECT_EQ(self.as_typed(), nullptr);
}

}  // namespace
}  // namespace tfwrap
