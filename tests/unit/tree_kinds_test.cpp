// The nodes that are one of several kinds (Item, ImplMember, GenericParam,
// FnParam) have hand-written copies, moves and assignments: each must keep
// the kind and every token, also when it replaces a node of another kind.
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

// Copies `from` over `to` and moves the result around, in every way a
// vector or a rewriter does, checking after each step that the node still
// prints as `expected`.
template <class Node, class Text>
void expect_kept(const Node& from, const Node& to, const std::string& expected, Text text) {
  Node target = to;
  target = from;
  EXPECT_EQ(target.kind(), from.kind());
  EXPECT_EQ(text(target), expected);
  Node moved = std::move(target);
  EXPECT_EQ(text(moved), expected);
  Node other = to;
  other = std::move(moved);
  EXPECT_EQ(other.kind(), from.kind());
  EXPECT_EQ(text(other), expected);
  const Node& same = other;
  other = same;
  EXPECT_EQ(text(other), expected);
  Node copied(same);
  EXPECT_EQ(text(copied), expected);
}

// Every node of `nodes` over every other one, against their text as parsed.
template <class Node, class Text>
void expect_every_pair_kept(const std::vector<Node>& nodes, Text text) {
  std::vector<std::string> expected;
  for (const Node& n : nodes) expected.push_back(text(n));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const Node& to : nodes) expect_kept(nodes[i], to, expected[i], text);
  }
}

template <class Node>
std::string printed_text(Source& src, const Node& node) {
  TokenBuilder out(src.arena(), src.call_site());
  print(out, node);
  return render(std::move(out).finish());
}

TEST(TreeKinds, EveryKindSurvivesCopiesMovesAndAssignments) {
  Source src;
  std::vector<Item> items;
  for (std::string_view source : {
           "fn f<'a: 'b, T: Copy = u8, const N: usize = 3>(x: &'a T, _: u8) -> u8 { 1 }",
           "impl<T> S<T> { fn m(&mut self, y: u8) {} const C: u8 = 1; fn no_body(); }",
           "mod m { fn g() {} struct S; }",
           "struct S(u8);",
           "fn no_body();",
       }) {
    auto item = parse_item(src.lex(source), src.call_site());
    ASSERT_TRUE(item.ok()) << source << ": " << item.error().message;
    items.push_back(std::move(item).value());
  }
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind(), Item::Kind::Fn);
  EXPECT_EQ(items[1].kind(), Item::Kind::Impl);
  EXPECT_EQ(items[2].kind(), Item::Kind::Mod);
  EXPECT_EQ(items[3].kind(), Item::Kind::Other);
  EXPECT_EQ(items[4].kind(), Item::Kind::Raw);
  expect_every_pair_kept(items, [&](const Item& n) { return printed_text(src, n); });

  const ImplItem& impl = expect_node(items[1].as_impl());
  ASSERT_EQ(impl.items.size(), 3u);
  EXPECT_EQ(impl.items[0].kind(), ImplMember::Kind::Fn);
  EXPECT_EQ(impl.items[1].kind(), ImplMember::Kind::Other);
  EXPECT_EQ(impl.items[2].kind(), ImplMember::Kind::Raw);
  expect_every_pair_kept(impl.items, [&](const ImplMember& n) { return printed_text(src, n); });

  // Parameters print without their comma; it is part of what a copy keeps.
  const auto with_comma = [&](const auto& n, std::string text) {
    return n.comma ? text + " ," : text;
  };
  const Generics& generics = expect_node(items[0].as_fn()).sig.generics;
  ASSERT_EQ(generics.params.size(), 3u);
  EXPECT_EQ(generics.params[0].kind(), GenericParam::Kind::Lifetime);
  EXPECT_EQ(generics.params[1].kind(), GenericParam::Kind::Type);
  EXPECT_EQ(generics.params[2].kind(), GenericParam::Kind::Const);
  expect_every_pair_kept(generics.params, [&](const GenericParam& n) {
    TokenBuilder out(src.arena(), src.call_site());
    print(out, n, ParamDefault::Keep);
    return with_comma(n, render(std::move(out).finish()));
  });

  std::vector<FnParam> params = expect_node(impl.items[0].as_fn()).sig.params;
  const auto& typed = expect_node(items[0].as_fn()).sig.params;
  params.insert(params.end(), typed.begin(), typed.end());
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].kind(), FnParam::Kind::Receiver);
  EXPECT_EQ(params[1].kind(), FnParam::Kind::Typed);
  expect_every_pair_kept(params, [&](const FnParam& n) {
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
