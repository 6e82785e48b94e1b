// Inputs found by (or written for) the fuzz target, replayed through the same
// checks the fuzzer applies (tests/support/harness.cpp): lexing in every edition and
// printing back, the flat format and the compiler entry point, both macro
// bodies with their output re-read, and the parse/print round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.hpp"
#include "lexer/lexer.hpp"

namespace tfwrap {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

fuzz::Outcome run(std::string_view input) {
  const auto bytes = bytes_of(input);
  return fuzz::run_one(bytes);
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---------------------------------------------------------------- seeds

// The seed corpus doubles as a regression suite: every seed passes every check.
TEST(FuzzSeeds, EverySeedPassesTheChecks) {
  const std::filesystem::path dir = std::filesystem::path(TFWRAP_SOURCE_DIR) / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(run(data), std::nullopt) << entry.path().filename();
    any = true;
  }
  EXPECT_TRUE(any);
}

// ---------------------------------------------------------------- cases

struct Case {
  const char* name;
  std::string input;  // mode byte first, see tests/support/harness.hpp
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class FuzzRegression : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzRegression, PassesTheChecks) { EXPECT_EQ(run(GetParam().input), std::nullopt); }

// `#!` is a shebang line only at the very start of the text; after a newline
// or spaces it is two punctuation tokens, which must print back as such.
const Case kShebang[] = {
    {"hash_bang_after_newline", "0\n#!\n"},
    {"hash_bang_after_spaces", "0 #!o#"},
    {"hash_bang_then_attribute_after_spaces", "0  #![allow(x)] fn f() {}"},
    {"shebang_line_at_start", "0#!/usr/bin/env run\nfn f() {}"},
};
INSTANTIATE_TEST_SUITE_P(Shebang, FuzzRegression, ::testing::ValuesIn(kShebang),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting far beyond the fuzzer's input size: every stage must answer with a
// value (tokens, an error, a compile error), never by exhausting the stack.
const Case kDeepNesting[] = {
    {"lex_parens", "4" + repeat("(", 100000) + repeat(")", 100000)},
    {"lex_mixed_delimiters", "4" + repeat("{[(", 50000) + repeat(")]}", 50000)},
    {"lex_and_print_back_in_every_edition", "0" + repeat("{[(", 1000) + repeat(")]}", 1000)},
    {"roundtrip_modules", "4" + repeat("mod m { ", 20000) + repeat("}", 20000)},
    {"roundtrip_types", "4type A = " + repeat("Vec<", 20000) + "u8" + repeat(">", 20000) + ";"},
    {"roundtrip_body", "4fn f() { " + repeat("(", 100000) + repeat(")", 100000) + " }"},
    {"expand_fn_body", "2\x01\"avx2\" fn f() { " + repeat("[", 100000) + repeat("]", 100000) + " }"},
    {"expand_param_type", "2\x01\"avx2\" fn f(x: " + repeat("&", 50000) + "u8) {}"},
    {"expand_modules", "2\x01\"avx2\" " + repeat("mod m { ", 20000) + repeat("}", 20000)},
    {"expand_args", "2\x01" + repeat("(", 50000) + repeat(")", 50000) + " fn f() {}"},
    {"specialize_modules", "3\x01\"avx2\" " + repeat("mod m { ", 20000) + repeat("}", 20000)},
    {"specialize_args", "3\x01(" + repeat("conditional(", 30000) + repeat(")", 30000) + ") mod m {}"},
};
INSTANTIATE_TEST_SUITE_P(DeepNesting, FuzzRegression, ::testing::ValuesIn(kDeepNesting),
                         [](const auto& info) { return std::string(info.param.name); });

// An input buffer is one level deep: groups nest only through content
// answers, one level each (the DeepNesting cases send 20000 nested modules
// that way). A buffer of 100000 lazy groups side by side goes through the
// decoder and the entry point, each group's content answered as empty.
TEST(FuzzRegressionFlat, WideBufferIsHandled) {
  constexpr std::uint32_t kGroups = 100000;
  std::string buf = "1";
  buf += '\x01';  // one argument tree, unsafe_target_feature
  buf += '\x00';  // one span
  buf += '\x00';  // no literals
  buf += '\x01';  // one original group
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  u32(1 + kGroups);
  buf += 'l';  // the argument: "avx2", at the call site
  u32(0), u32(kNoOrigin), u32(6);
  buf += "\"avx2\"";
  for (std::uint32_t i = 0; i < kGroups; ++i) {
    buf += 'C';  // `{ }`, all of them the shim's group 0
    u32(0), u32(0), u32(0), u32(0);
  }
  EXPECT_EQ(run(buf), std::nullopt);
}

// ---------------------------------------------------------------- oracles

// The checks themselves must be able to fail, or the fuzzer finds nothing.
TEST(FuzzHarness, PrintedTextLexesBackToTheSameTokens) {
  Arena arena;
  SourceMap map;
  const LexResult lexed =
      lex("fn f<'a>(x: &'a u8) -> u8 { x += 1; r#match!(b\"x\") }", Edition::E2021, arena, map);
  ASSERT_FALSE(lexed.error);
  EXPECT_EQ(fuzz::to_source(lexed.tokens.flat()),
            " fn f < 'a > ( x : & 'a u8 ) -> u8 { x += 1 ; r#match ! ( b\"x\" ) } ");
}

TEST(FuzzHarness, ComparisonsReportTheFirstDifference) {
  Arena arena;
  SourceMap map;
  const LexResult a = lex("a + b", Edition::E2021, arena, map);
  const LexResult b = lex("a += b", Edition::E2021, arena, map);
  const LexResult c = lex("a + b", Edition::E2021, arena, map);
  ASSERT_FALSE(a.error || b.error || c.error);
  EXPECT_EQ(fuzz::compare_tokens(a.tokens.flat(), b.tokens.flat(), fuzz::SpacingCheck::Always, "t"),
            "t: token 1 is punct + joint, expected punct + alone");
  EXPECT_EQ(fuzz::compare_tokens(a.tokens.flat(), c.tokens.flat(), fuzz::SpacingCheck::Always, "t"),
            std::nullopt);
  // Same texts, different spans: only the exact comparison sees it.
  EXPECT_NE(fuzz::compare_exact(a.tokens.flat(), c.tokens.flat(), "t"), std::nullopt);
}

}  // namespace
}  // namespace tfwrap
