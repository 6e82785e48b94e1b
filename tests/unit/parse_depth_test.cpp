// Nesting is bounded: input nested past kMaxNestingDepth gets an error, never
// a stack overflow, while realistic depths parse.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {
namespace {

using testing::Source;

struct DepthCase {
  const char* name;
  const char* prefix;
  const char* open;  // repeated `depth` times, then `core`, then `close` as often
  const char* core;
  const char* close;
  const char* suffix;
  friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
};

std::string nested(const DepthCase& c, int depth) {
  std::string s = c.prefix;
  for (int i = 0; i < depth; ++i) s += c.open;
  s += c.core;
  for (int i = 0; i < depth; ++i) s += c.close;
  s += c.suffix;
  return s;
}

class NestingDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(NestingDepth, DeepInputIsRejected) {
  Source src;
  auto item = parse_item(src.lex(nested(GetParam(), 100000)), src.call_site());
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(item.error().message, "nesting too deep");
}

TEST_P(NestingDepth, RealisticDepthParses) {
  Source src;
  const TokenStream tokens = src.lex(nested(GetParam(), 100));
  auto item = parse_item(tokens, src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_EQ(testing::token_difference(tokens, testing::printed(src, *item)), "");
}

const DepthCase kDepths[] = {
    {"paren_types", "type A = ", "(", "u8", ")", ";"},
    {"tuple_types", "type A = ", "(u8, ", "u8", ")", ";"},
    {"slices", "type A = ", "[", "u8", "]", ";"},
    {"references", "type A = ", "&", "u8", "", ";"},
    {"generic_arguments", "type A = ", "Vec<", "u8", ">", ";"},
    {"qualified_paths", "type A = ", "<", "T", " as Tr>::X", ";"},
    {"fn_pointer_returns", "type A = ", "fn() -> ", "u8", "", ";"},
    {"paren_bounds", "fn f<T: ", "(", "Copy", ")", ">() {}"},
    {"where_types", "fn f() where ", "Box<", "u8", ">", ": Copy {}"},
    {"modules", "", "mod m { ", "", "}", ""},
    {"modules_in_impl_bodies", "", "mod m { impl S {} ", "", "}", ""},
    {"use_trees", "use ", "{", "a", "}", ";"},
};

INSTANTIATE_TEST_SUITE_P(Constructs, NestingDepth, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

// Function bodies are kept as tokens and never descended into.
TEST(NestingDepthBodies, OpaqueBodiesAreNotLimited) {
  Source src;
  const TokenStream tokens = src.lex("fn f() { " + std::string(100000, '(') + std::string(100000, ')') + " }");
  auto item = parse_item(tokens, src.call_site());
  ASSERT_TRUE(item.ok()) << item.error().message;
  EXPECT_EQ(testing::token_difference(tokens, testing::printed(src, *item)), "");
}

TEST(NestingDepthBodies, ErrorIsAtTheTokenPastTheLimit) {
  Source src;
  const TokenStream tokens = src.lex("type A = " + std::string(1000, '(') + "u8" + std::string(1000, ')') + ";");
  auto item = parse_item(tokens, src.call_site());
  ASSERT_FALSE(item.ok());
  const SourcePos at = src.begin(item.error().first);
  EXPECT_EQ(at.line, 1u);
  // Within the run of parentheses, past the limit and not at its start (a
  // parenthesised type counts twice: the group and the type inside it).
  EXPECT_GE(at.column, 10u + static_cast<unsigned>(kMaxNestingDepth) / 2);
  EXPECT_LT(at.column, 10u + 1000u);
}

// The depth is one count for the whole input: a path parsed inside an
// attribute or a visibility continues the count of the items around it.
struct CombinedCase {
  const char* name;
  const char* prefix;  // then the nested path, then `suffix`, all inside the modules
  const char* suffix;
  friend void PrintTo(const CombinedCase& c, std::ostream* os) { *os << c.name; }
};

std::string deep_path(int depth) {
  std::string s = "a::<";
  for (int i = 0; i < depth; ++i) s += "Vec<";
  s += "u8";
  for (int i = 0; i < depth; ++i) s += ">";
  return s + ">";
}

std::string in_modules(int depth, const std::string& item) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "mod m { ";
  s += item;
  for (int i = 0; i < depth; ++i) s += " }";
  return s;
}

class CombinedDepth : public ::testing::TestWithParam<CombinedCase> {};

TEST_P(CombinedDepth, CountsAcrossAttributesAndVisibility) {
  const CombinedCase& c = GetParam();
  const int modules = 100;
  const int path = 200;
  const std::string item = c.prefix + deep_path(path) + c.suffix;
  Source src;
  auto alone = parse_item(src.lex(in_modules(0, item)), src.call_site());
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  auto shallow = parse_item(src.lex(in_modules(modules, c.prefix + deep_path(1) + c.suffix)),
                            src.call_site());
  ASSERT_TRUE(shallow.ok()) << shallow.error().message;
  auto both = parse_item(src.lex(in_modules(modules, item)), src.call_site());
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().message, "nesting too deep");
}

const CombinedCase kCombined[] = {
    {"attribute", "#[", "] fn f() {}"},
    {"inner_attribute", "mod n { #![", "] }"},
    {"visibility", "pub(in ", ") struct S;"},
};

INSTANTIATE_TEST_SUITE_P(Paths, CombinedDepth, ::testing::ValuesIn(kCombined),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tfwrap
