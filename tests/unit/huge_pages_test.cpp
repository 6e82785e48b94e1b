// The tool reserves and advises a whole file's tables before lexing; the
// advice is worth something only if the lexer then fills those very tables,
// and the tokens must be those of a plain `lex`.
#include <gtest/gtest.h>

#include <string>

#include "huge_pages.hpp"

namespace tfwrap::cli {
namespace {

/// Items as sparse as real code: more than three bytes a span.
std::string many_items(int count) {
  // Item 0 takes 76 bytes, a 33-byte comment line and a 43-byte function, and lexes to 11 tokens
  // because the comment line yields none.
  std::string source;
  for (int i = 0; i < count; ++i) {
    source += "// the next function is number " + std::to_string(i) + "\nfn function_" +
              std::to_string(i) + "(value: u32) -> u32 { value }\n";
  }
  return source;
}

TEST(HugePages, TheLexerFillsTheSpanTableReservedForIt) {
  const std::string source = many_items(2000);
  Arena arena;
  SourceMap map;
  reserve_spans_on_huge_pages(map, source);
  // The view is taken before lexing so that its address and size can be compared afterwards; a
  // table that had to grow or move would differ in one of them.
  const std::span<const std::byte> reserved = map.table_storage();
  // The floor is two 32-bit words for each expected token.
  EXPECT_GE(reserved.size(), expected_tokens(source) * 2 * sizeof(std::uint32_t));
  const LexResult lexed = lex(source, Edition::E2021, arena, map);
  ASSERT_FALSE(lexed.error);
  EXPECT_EQ(map.table_storage().data(), reserved.data());
  EXPECT_EQ(map.table_storage().size(), reserved.size());
}

TEST(HugePages, LexingOnHugePagesGivesTheTokensOfLex) {
  // The tail adds a doc comment, a lifetime and nested groups, which the generated functions lack.
  // Each run gets its own arena and map, so neither can lean on the other's state.
  const std::string source = many_items(200) + "/// doc\nmod m { struct S<'a>(&'a [u8; 2]); }\n";
  Arena arena, plain_arena;
  SourceMap map, plain_map;
  const LexResult lexed = lex_on_huge_pages(source, Edition::E2021, arena, map);
  const LexResult plain = lex(source, Edition::E2021, plain_arena, plain_map);
  ASSERT_FALSE(lexed.error);
  ASSERT_FALSE(plain.error);
  const auto got = lexed.tokens.flat();
  const auto want = plain.tokens.flat();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].text, want[i].text) << i;
    EXPECT_EQ(got[i].size, want[i].size) << i;
    // Each span id is looked up in the map that issued it, so positions are compared and not ids.
    const SourceRange a = map.range(got[i].span);
    const SourceRange b = plain_map.range(want[i].span);
    EXPECT_EQ(a.begin.line, b.begin.line) << i;
    EXPECT_EQ(a.begin.column, b.begin.column) << i;
    EXPECT_EQ(a.end.column, b.end.column) << i;
  }
}

TEST(HugePages, ALexingErrorIsReportedAsLexReportsIt) {
  // The string opened here swallows the brace and the newline, so the input ends inside it.
  const std::string source = "fn f() { \"unterminated }\n";
  Arena arena, plain_arena;
  SourceMap map, plain_map;
  const LexResult lexed = lex_on_huge_pages(source, Edition::E2021, arena, map);
  const LexResult plain = lex(source, Edition::E2021, plain_arena, plain_map);
  ASSERT_TRUE(lexed.error);
  ASSERT_TRUE(plain.error);
  EXPECT_EQ(lexed.error->message, plain.error->message);
  EXPECT_EQ(lexed.error->pos.line, plain.error->pos.line);
  EXPECT_EQ(lexed.error->pos.column, plain.error->pos.column);
  EXPECT_EQ(lexed.tokens.flat_size(), 0u);
}

}  // namespace
}  // namespace tfwrap::cli
