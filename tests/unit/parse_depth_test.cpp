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
  // Within the run of parentheses, past the limit and not at its start.
  EXPECT_GT(at.column, 10u + static_cast<unsigned>(kMaxNestingDepth) / 2);
  EXPECT_LT(at.column, 10u + 1000u);
}

}  // namespace
}  // namespace tfwrap
