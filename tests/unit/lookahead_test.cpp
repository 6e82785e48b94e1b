// The lookahead recorder: each peek answers for the current position and
// records what it looked for; the error lists each alternative once, in the
// order first peeked, at the next token or (at the end) at the scope span.
#include <gtest/gtest.h>

#include "parse_support.hpp"
#include "syntax/lookahead.hpp"
#include "syntax/parse_input.hpp"

namespace tfwrap {
namespace {

using testing::Source;

// Position of the span given as scope, spelled as testing::position writes it. The case sources
// are single lines, so a match here can only mean that the error used the scope span, not a
// token's.
constexpr const char* kScope = "99:1";

struct ErrorCase {
  const char* name;
  const char* source;
  // The results of the peeks are dropped; a case depends only on what they leave recorded in the
  // lookahead. A plain function pointer is enough because the lambdas capture nothing.
  void (*peeks)(Lookahead&);
  const char* message;
  const char* at;  // line:column of the error's span
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class LookaheadError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LookaheadError, ListsWhatWasPeeked) {
  const ErrorCase& c = GetParam();
  Source src;
  const SpanId scope = src.map().add({{99, 1}, {99, 1}});
  const ParseInput in(src.lex(c.source), scope);
  auto look = in.lookahead();
  c.peeks(look);
  const Error error = look.error();
  EXPECT_EQ(error.message, c.message);
  EXPECT_EQ(testing::position(src, error.first), c.at);
}

const ErrorCase kErrors[] = {
    {"one_alternative", "x", [](Lookahead& l) { l.keyword("fn"); }, "expected `fn`", "1:1"},
    {"every_kind_in_order", "x y",
     [](Lookahead& l) {
       l.keyword("fn");
       l.punct("::");
       l.group(Delimiter::Brace);
       l.group(Delimiter::Bracket);
       l.check(false, "macro invocation");
     },
     "expected one of: `fn`, `::`, curly braces, square brackets, macro invocation", "1:1"},
    {"repeated_alternative_once", "x",
     [](Lookahead& l) {
       l.check(false, "`extern`");
       l.keyword("use");
       l.check(false, "`extern`");
     },
     "expected one of: `extern`, `use`", "1:1"},
    // Only the same text in the same form is the same alternative.
    {"quoted_and_verbatim_differ", "x",
     [](Lookahead& l) {
       l.keyword("fn");
       l.check(false, "fn");
       l.keyword("fn");
     },
     "expected one of: `fn`, fn", "1:1"},
    // A peek that matched but was refused still names its alternative.
    {"matched_peek_listed", "fn",
     [](Lookahead& l) {
       l.keyword("fn");
       l.keyword("impl");
     },
     "expected one of: `fn`, `impl`", "1:1"},
    {"end_of_input", "",
     [](Lookahead& l) {
       l.punct(",");
       l.punct(">");
     },
     "unexpected end of input, expected one of: `,`, `>`", kScope},
    {"group_at_its_opening", "  (x)",
     [](Lookahead& l) {
       l.punct(";");
       l.group(Delimiter::Brace);
     },
     "expected one of: `;`, curly braces", "1:3"},
};

INSTANTIATE_TEST_SUITE_P(Peeks, LookaheadError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lookahead, PeeksAnswerForTheNextTokens) {
  struct Case {
    const char* source;
    bool keyword_fn, punct_path, punct_colon, group_paren, group_brace;
  };
  // The raw identifier `r#fn` is not the keyword. `::` answers to both `::` and `:`, since the
  // shorter one is its first half, while `: :` answers only to `:` because the blank keeps the two
  // colons apart.
  const Case cases[] = {
      {"fn", true, false, false, false, false},
      {"r#fn", false, false, false, false, false},
      {":: a", false, true, true, false, false},
      {": : a", false, false, true, false, false},
      {"(x) {}", false, false, false, true, false},
      {"{}", false, false, false, false, true},
      {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Source src;
    const ParseInput in(src.lex(c.source), src.call_site());
    // One lookahead takes all the peeks of a case. None of them may advance the input, or the
    // later answers would be about another token.
    auto look = in.lookahead();
    EXPECT_EQ(look.keyword("fn"), c.keyword_fn);
    EXPECT_EQ(look.punct("::"), c.punct_path);
    EXPECT_EQ(look.punct(":"), c.punct_colon);
    EXPECT_EQ(look.group(Delimiter::Parenthesis), c.group_paren);
    EXPECT_EQ(look.group(Delimiter::Brace), c.group_brace);
    // `check` hands back the condition it is given, whatever the next token is, and even when the
    // source is empty.
    EXPECT_TRUE(look.check(true, "anything"));
    EXPECT_FALSE(look.check(false, "nothing"));
  }
}

}  // namespace
}  // namespace tfwrap
