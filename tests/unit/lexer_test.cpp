/*
 * Feeds short Rust snippets to the lexer and checks the tokens, source positions and error
 * messages that come back. Most tests are tables: a case goes through run_lexer, which keeps the
 * text, arena and span map alive beside the result, and the tokens are then rendered to a compact
 * string or looked up in the map. Later tests cover what a string cannot show, such as group
 * sizes, where token texts are stored and very deep nesting. The last ones use the span map on its
 * own and check that lexing in short runs agrees with lexing the whole text at once.
 */
#include "lexer/lexer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/literal.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {
namespace {

/// One lexing run with the storage its tokens point into.
struct Lexed {
  // Identifier and literal texts are views into this string, so it has to live as long as the
  // tokens in result.
  std::string source;
  Arena arena;
  SourceMap map;
  LexResult result;
};

std::unique_ptr<Lexed> run_lexer(std::string_view source, Edition edition = Edition::E2021) {
  // The object lives on the heap so that its address stays fixed. Moving a short std::string
  // copies its characters into the new object, which would leave the token texts pointing at the
  // old one.
  auto l = std::make_unique<Lexed>();
  l->source = std::string(source);
  // The owned copy is lexed, not the parameter, whose characters may belong to a temporary that is
  // gone when the caller reads the tokens.
  l->result = lex(l->source, edition, l->arena, l->map);
  return l;
}

/// A compact rendering of a token stream: `I(name)` identifiers (`I(r#x)`
/// raw), `P(c)` alone and `P(c~)` joint punctuation, `L(text)` literals and
/// `(...)`, `[...]`, `{...}` groups.
std::string render(std::span<const Token> flat) {
  // Visitor for walk, which hands leaves to token and brackets each group's content with open and
  // close. For "f(a, [b])" the pieces join up to I(f) (I(a) P(,) [I(b)]).
  struct Compact {
    std::string out;
    void sep() {
      // A space goes before each item except at the start of the output and right after an opening
      // bracket. Looking at the last character is enough, because every rendered leaf ends in a
      // closing parenthesis, so an opening bracket there means that a group has just begun.
      if (!out.empty() && out.back() != '(' && out.back() != '[' && out.back() != '{') out += ' ';
    }
    void token(const Token& t) {
      sep();
      switch (t.kind) {
        case TokenKind::Ident:
          out += "I(";
          if (t.raw) out += "r#";
          out += t.text;
          out += ')';
          break;
        case TokenKind::Punct:
          out += "P(";
          out += t.punct;
          // The tilde marks joint spacing, so "::" renders as P(:~) P(:) while ": :" renders as
          // P(:) P(:).
          if (t.spacing == Spacing::Joint) out += '~';
          out += ')';
          break;
        case TokenKind::Literal:
          out += "L(";
          out += t.text;
          out += ')';
          break;
        case TokenKind::Group:  // `open` and `close`
          break;
      }
    }
    void open(const Token& head) {
      sep();
      out += open_char(head.delimiter);
    }
    // No separator here, so the bracket sits tight against the last item and an empty group
    // renders as a bare pair.
    void close(const Token& head) { out += close_char(head.delimiter); }
  } compact;
  walk(flat, compact);
  // A member of a local object is not moved implicitly on return, so without std::move the string
  // would be copied.
  return std::move(compact.out);
}

// One row of the token tables: source lexed in the given edition must render to exactly the tokens
// string. Rows that leave the edition out use 2021, so a rule that depends on the edition needs it
// spelled out.
struct TokensCase {
  std::string_view name;
  std::string_view source;
  std::string_view tokens;
  Edition edition = Edition::E2021;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const TokensCase& c, std::ostream* os) { *os << c.name; }

class LexTokens : public testing::TestWithParam<TokensCase> {};

TEST_P(LexTokens, KindsTextsAndSpacing) {
  const TokensCase& c = GetParam();
  auto l = run_lexer(c.source, c.edition);
  // The streamed message is evaluated only when the assertion fails, which is just when error
  // holds a value, so the dereference is valid.
  ASSERT_FALSE(l->result.error) << l->result.error->message;
  EXPECT_EQ(render(l->result.tokens.flat()), c.tokens) << c.source;
}

// A punct is joint only when another punct follows with nothing between them. In "x>>=1" both >
// are joint and = is alone because a digit follows; in "#[a]" the # is alone because a bracket is
// a delimiter and not a punct. The byte order mark case splits its string literal in two because a
// hex escape takes in all hex digits after it, and the f of fn is one.
INSTANTIATE_TEST_SUITE_P(
    Basics, LexTokens,
    testing::Values(
        TokensCase{.name = "empty", .source = "", .tokens = ""},
        TokensCase{.name = "only_trivia", .source = " \t\n// c\n/* b */\r\n", .tokens = ""},
        TokensCase{.name = "path", .source = "a::b", .tokens = "I(a) P(:~) P(:) I(b)"},
        TokensCase{.name = "spaced_puncts", .source = "a : : b", .tokens = "I(a) P(:) P(:) I(b)"},
        TokensCase{.name = "arrow_then_ident", .source = "->x", .tokens = "P(-~) P(>) I(x)"},
        TokensCase{.name = "compound_assign", .source = "x>>=1",
                   .tokens = "I(x) P(>~) P(>~) P(=) L(1)"},
        TokensCase{.name = "punct_before_group", .source = "#[a]", .tokens = "P(#) [I(a)]"},
        TokensCase{.name = "inner_attr", .source = "#![a]", .tokens = "P(#~) P(!) [I(a)]"},
        TokensCase{.name = "every_punct", .source = "= < > ! ~ + - * / % ^ & | @ . , ; : # $ ?",
                   .tokens = "P(=) P(<) P(>) P(!) P(~) P(+) P(-) P(*) P(/) P(%) P(^) P(&) P(|) "
                             "P(@) P(.) P(,) P(;) P(:) P(#) P($) P(?)"},
        // A comment between two puncts separates them like whitespace.
        TokensCase{.name = "comment_breaks_joint", .source = "+/*c*/+ +// c\n+",
                   .tokens = "P(+) P(+) P(+) P(+)"},
        TokensCase{.name = "punct_before_close", .source = "(a;)", .tokens = "(I(a) P(;))"},
        TokensCase{.name = "groups", .source = "f(a, [b]) { c }",
                   .tokens = "I(f) (I(a) P(,) [I(b)]) {I(c)}"},
        TokensCase{.name = "nested_empty", .source = "([{}])", .tokens = "([{}])"},
        TokensCase{.name = "keywords_are_idents", .source = "fn self Self _ async",
                   .tokens = "I(fn) I(self) I(Self) I(_) I(async)"},
        TokensCase{.name = "raw_idents", .source = "r#try r#fn r#x_1",
                   .tokens = "I(r#try) I(r#fn) I(r#x_1)"},
        TokensCase{.name = "unicode_idents", .source = "café ñandú 变量 _ü x\u0301",
                   .tokens = "I(café) I(ñandú) I(变量) I(_ü) I(x\u0301)"},
        TokensCase{.name = "unicode_whitespace", .source = "a\u2028b\u0085c",
                   .tokens = "I(a) I(b) I(c)"},
        TokensCase{.name = "byte_order_mark", .source = "\xEF\xBB\xBF" "fn", .tokens = "I(fn)"}));

INSTANTIATE_TEST_SUITE_P(
    Comments, LexTokens,
    testing::Values(
        TokensCase{.name = "nested_block", .source = "a /* x /* y */ z */ b",
                   .tokens = "I(a) I(b)"},
        TokensCase{.name = "tight_nesting", .source = "a/*/**/*/b", .tokens = "I(a) I(b)"},
        TokensCase{.name = "four_slashes", .source = "//// not doc\nx", .tokens = "I(x)"},
        TokensCase{.name = "triple_star", .source = "/*** not doc */x", .tokens = "I(x)"},
        TokensCase{.name = "empty_block", .source = "/**/x", .tokens = "I(x)"},
        TokensCase{.name = "outer_line_doc", .source = "/// Hi\nfn",
                   .tokens = "P(#) [I(doc) P(=) L(\" Hi\")] I(fn)"},
        TokensCase{.name = "inner_line_doc", .source = "//! Top",
                   .tokens = "P(#) P(!) [I(doc) P(=) L(\" Top\")]"},
        TokensCase{.name = "empty_line_doc", .source = "///", .tokens = "P(#) [I(doc) P(=) L(\"\")]"},
        TokensCase{.name = "crlf_line_doc", .source = "/// a\r\nx",
                   .tokens = "P(#) [I(doc) P(=) L(\" a\")] I(x)"},
        TokensCase{.name = "outer_block_doc", .source = "/** a\n b */",
                   .tokens = "P(#) [I(doc) P(=) L(\" a\\n b \")]"},
        TokensCase{.name = "inner_block_doc", .source = "/*! x */",
                   .tokens = "P(#) P(!) [I(doc) P(=) L(\" x \")]"},
        TokensCase{.name = "nested_in_doc", .source = "/** a /* b */ c */",
                   .tokens = "P(#) [I(doc) P(=) L(\" a /* b */ c \")]"},
        // Doc text is escaped as `char::escape_debug` does it.
        TokensCase{.name = "doc_escapes", .source = "/// it's \"q\" \\ \t\x01",
                   .tokens = "P(#) [I(doc) P(=) L(\" it\\'s \\\"q\\\" \\\\ \\t\\u{1}\")]"},
        TokensCase{.name = "doc_unicode", .source = "/// é \u200B x\u0301",
                   .tokens = "P(#) [I(doc) P(=) L(\" é \\u{200b} x\\u{301}\")]"},
        // The punct before a doc comment stays alone.
        TokensCase{.name = "punct_then_doc", .source = "x;///d",
                   .tokens = "I(x) P(;) P(#) [I(doc) P(=) L(\"d\")]"}));

// A quote starts either a character literal or a lifetime, and the closing quote decides. A
// lifetime comes out as two tokens, a joint quote and an identifier. The raw form depends on the
// edition: 'r#fn is one raw lifetime in 2021, while in 2018 'r#a ends after the r and leaves # and
// a as tokens of their own.
INSTANTIATE_TEST_SUITE_P(
    CharsAndLifetimes, LexTokens,
    testing::Values(
        TokensCase{.name = "char", .source = "'a'", .tokens = "L('a')"},
        TokensCase{.name = "lifetime", .source = "'a", .tokens = "P('~) I(a)"},
        TokensCase{.name = "static", .source = "&'static str",
                   .tokens = "P(&) P('~) I(static) I(str)"},
        TokensCase{.name = "generic_lifetimes", .source = "<'a, 'b: 'a>",
                   .tokens = "P(<) P('~) I(a) P(,) P('~) I(b) P(:) P('~) I(a) P(>)"},
        TokensCase{.name = "underscore_lifetime", .source = "'_", .tokens = "P('~) I(_)"},
        TokensCase{.name = "escaped_quote", .source = "'\\''", .tokens = "L('\\'')"},
        TokensCase{.name = "unicode_escape", .source = "'\\u{1F600}'", .tokens = "L('\\u{1F600}')"},
        TokensCase{.name = "multibyte_char", .source = "'é' '😀'", .tokens = "L('é') L('😀')"},
        TokensCase{.name = "slash_char", .source = "'/'", .tokens = "L('/')"},
        TokensCase{.name = "char_suffix", .source = "'a'x", .tokens = "L('a'x)"},
        TokensCase{.name = "byte", .source = "b'a' b'\\x7f'", .tokens = "L(b'a') L(b'\\x7f')"},
        TokensCase{.name = "label", .source = "'outer: loop { break 'outer; }",
                   .tokens = "P('~) I(outer) P(:) I(loop) {I(break) P('~) I(outer) P(;)}"},
        TokensCase{.name = "raw_lifetime", .source = "'r#fn", .tokens = "P('~) I(r#fn)"},
        TokensCase{.name = "raw_lifetime_2018", .source = "'r#a", .tokens = "P('~) I(r) P(#) I(a)",
                   .edition = Edition::E2018}));

// Literal texts keep their prefix, escapes, hashes and suffix just as written; nothing is decoded.
// In a raw string a backslash does not protect the quote, so r"a\" is complete, and a quote
// followed by too few hashes is content, as in the r##"x"#y"## case. In 2018 the c and cr prefixes
// do not exist yet, so the same characters split into an identifier, puncts and a plain string.
INSTANTIATE_TEST_SUITE_P(
    Strings, LexTokens,
    testing::Values(
        TokensCase{.name = "string", .source = R"("a\"b\\")", .tokens = R"(L("a\"b\\"))"},
        TokensCase{.name = "multiline", .source = "\"a\nb\"", .tokens = "L(\"a\nb\")"},
        // Bad escapes are the compiler's to report later.
        TokensCase{.name = "invalid_escape", .source = R"("\q")", .tokens = R"(L("\q"))"},
        TokensCase{.name = "suffix", .source = R"("a"suf)", .tokens = R"(L("a"suf))"},
        TokensCase{.name = "raw", .source = R"(r"a\" r#"b"c"# r##"x"#y"##)",
                   .tokens = R"(L(r"a\") L(r#"b"c"#) L(r##"x"#y"##))"},
        TokensCase{.name = "byte_strings", .source = R"(b"a" br"b" br#"c"#)",
                   .tokens = R"(L(b"a") L(br"b") L(br#"c"#))"},
        TokensCase{.name = "c_strings", .source = R"(c"a" cr"b" cr#"c"#)",
                   .tokens = R"(L(c"a") L(cr"b") L(cr#"c"#))"},
        TokensCase{.name = "c_string_2018", .source = R"(c"a" cr#"b"#)",
                   .tokens = R"(I(c) L("a") I(cr) P(#) L("b") P(#))", .edition = Edition::E2018},
        TokensCase{.name = "prefix_2018", .source = R"(foo"x" k#y)",
                   .tokens = R"(I(foo) L("x") I(k) P(#) I(y))", .edition = Edition::E2018},
        TokensCase{.name = "hashes_2021", .source = "##x", .tokens = "P(#~) P(#) I(x)"},
        // A suffix is an identifier; a `#` after it is punctuation.
        TokensCase{.name = "suffix_then_hash", .source = R"("x"r#y)",
                   .tokens = R"(L("x"r) P(#) I(y))"},
        TokensCase{.name = "idents_not_prefixes", .source = "b br c cr r rb",
                   .tokens = "I(b) I(br) I(c) I(cr) I(r) I(rb)"}));

// A dot joins the number unless another dot or the start of an identifier follows: "1." is one
// float, but "1..2" gives 1, two dots and 2, and "1.e5" gives 1, a dot and e5. After t. the text
// 0.1 is lexed as one float, so code that reads tuple indices has to expect that. In 0x1e5 the e
// is a hex digit and not an exponent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexTokens,
    testing::Values(
        TokensCase{.name = "integers", .source = "0 1_000 0x1F_u8 0o17 0b1010i8 1usize",
                   .tokens = "L(0) L(1_000) L(0x1F_u8) L(0o17) L(0b1010i8) L(1usize)"},
        TokensCase{.name = "floats", .source = "1.0 1e10 1.0e-3f64 2.5E+3_f32 1_e5 0e5 2f32",
                   .tokens = "L(1.0) L(1e10) L(1.0e-3f64) L(2.5E+3_f32) L(1_e5) L(0e5) L(2f32)"},
        TokensCase{.name = "trailing_dot", .source = "1. x", .tokens = "L(1.) I(x)"},
        TokensCase{.name = "trailing_dot_before_close", .source = "(1.)", .tokens = "(L(1.))"},
        TokensCase{.name = "range", .source = "1..2", .tokens = "L(1) P(.~) P(.) L(2)"},
        TokensCase{.name = "method", .source = "1.foo()", .tokens = "L(1) P(.) I(foo) ()"},
        TokensCase{.name = "dot_exponent", .source = "1.e5", .tokens = "L(1) P(.) I(e5)"},
        TokensCase{.name = "tuple_index", .source = "t.0.1", .tokens = "I(t) P(.) L(0.1)"},
        TokensCase{.name = "float_then_field", .source = "1.0.1", .tokens = "L(1.0) P(.) L(1)"},
        TokensCase{.name = "negative", .source = "-1", .tokens = "P(-) L(1)"},
        TokensCase{.name = "hex_with_e", .source = "0x1e5", .tokens = "L(0x1e5)"}));

// One token's expected position. Lines and columns count from 1 and the end column is exclusive,
// so "abc" runs from 1:1 to 1:4.
struct SpanCase {
  std::string_view name;
  std::string_view source;
  // The flat list holds a group's head followed by its content, and a closing delimiter gets no
  // entry: in "f(a, b)" the group is 1 and a is 2.
  std::size_t index;  // flat index of the token
  SourceRange span;
  bool group_parts = false;  // also check close and entire span of a group
  SourceRange close = {};
  SourceRange entire = {};
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class LexSpans : public testing::TestWithParam<SpanCase> {};

// Returning an AssertionResult lets a failed EXPECT_TRUE print both ranges in full instead of just
// "false".
testing::AssertionResult same_range(const SourceRange& got, const SourceRange& want) {
  if (got.begin.line == want.begin.line && got.begin.column == want.begin.column &&
      got.end.line == want.end.line && got.end.column == want.end.column) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << got.begin.line << ':' << got.begin.column << '-' << got.end.line << ':'
         << got.end.column << " instead of " << want.begin.line << ':' << want.begin.column
         << '-' << want.end.line << ':' << want.end.column;
}

TEST_P(LexSpans, LineAndColumn) {
  const SpanCase& c = GetParam();
  auto l = run_lexer(c.source);
  ASSERT_FALSE(l->result.error) << l->result.error->message;
  const auto flat = l->result.tokens.flat();
  // A case with a wrong index must stop here, before the list is read out of bounds.
  ASSERT_LT(c.index, flat.size());
  const Token& t = flat[c.index];
  // For a group, span covers the opening delimiter alone; close_span covers the closing one and
  // entire_span everything from the first to the last.
  EXPECT_TRUE(same_range(l->map.range(t.span), c.span));
  if (c.group_parts) {
    ASSERT_TRUE(t.is_group());
    EXPECT_TRUE(same_range(l->map.range(t.close_span), c.close)) << "close";
    EXPECT_TRUE(same_range(l->map.range(t.entire_span), c.entire)) << "entire";
  }
}

// In "é中 x" the x has byte offset 6 but column 4, since each character counts once whatever its
// length in UTF-8. A byte order mark takes up no column, so the x after it is still at 1:1. In the
// doc_hash case the comment starts at column 3 and ends at column 8, before the newline. The
// doc_literal case uses index 4 because #, the group head, doc and = come first.
INSTANTIATE_TEST_SUITE_P(
    Table, LexSpans,
    testing::Values(
        SpanCase{.name = "first", .source = "abc", .index = 0, .span = {{1, 1}, {1, 4}}},
        SpanCase{.name = "after_space", .source = "a  bc", .index = 1, .span = {{1, 4}, {1, 6}}},
        SpanCase{.name = "second_line", .source = "a\n  b", .index = 1, .span = {{2, 3}, {2, 4}}},
        SpanCase{.name = "crlf", .source = "a\r\nb", .index = 1, .span = {{2, 1}, {2, 2}}},
        // Columns count characters, not bytes.
        SpanCase{.name = "after_unicode", .source = "é中 x", .index = 1, .span = {{1, 4}, {1, 5}}},
        SpanCase{.name = "unicode_ident", .source = "x café", .index = 1, .span = {{1, 3}, {1, 7}}},
        SpanCase{.name = "after_block_comment", .source = "/* é\n é */ x", .index = 0,
                 .span = {{2, 7}, {2, 8}}},
        SpanCase{.name = "multiline_string", .source = "\"ab\ncd\" x", .index = 0,
                 .span = {{1, 1}, {2, 4}}},
        SpanCase{.name = "raw_ident", .source = " r#fn", .index = 0, .span = {{1, 2}, {1, 6}}},
        SpanCase{.name = "suffixed", .source = "1u8", .index = 0, .span = {{1, 1}, {1, 4}}},
        SpanCase{.name = "punct", .source = "a::b", .index = 2, .span = {{1, 3}, {1, 4}}},
        // Both halves of a lifetime span the whole lifetime.
        SpanCase{.name = "lifetime_quote", .source = "&'ab", .index = 1, .span = {{1, 2}, {1, 5}}},
        SpanCase{.name = "lifetime_name", .source = "&'ab", .index = 2, .span = {{1, 2}, {1, 5}}},
        SpanCase{.name = "group", .source = "f(a,\n b)", .index = 1, .span = {{1, 2}, {1, 3}},
                 .group_parts = true, .close = {{2, 3}, {2, 4}}, .entire = {{1, 2}, {2, 4}}},
        // Every token of a doc comment spans the whole comment.
        SpanCase{.name = "doc_hash", .source = "x\n  /// é\n", .index = 1, .span = {{2, 3}, {2, 8}}},
        SpanCase{.name = "doc_group", .source = "//! a", .index = 2, .span = {{1, 1}, {1, 6}},
                 .group_parts = true, .close = {{1, 1}, {1, 6}}, .entire = {{1, 1}, {1, 6}}},
        SpanCase{.name = "doc_literal", .source = "/** a\nb */", .index = 4,
                 .span = {{1, 1}, {2, 5}}},
        SpanCase{.name = "after_shebang", .source = "#!/usr/bin/env run\nfn", .index = 0,
                 .span = {{2, 1}, {2, 3}}},
        SpanCase{.name = "after_bom", .source = "\xEF\xBB\xBFx", .index = 0,
                 .span = {{1, 1}, {1, 2}}}));

TEST(Lexer, GroupSizesCountNestedContent) {
  auto l = run_lexer("a (b [c d] {}) e");
  ASSERT_FALSE(l->result.error);
  const auto flat = l->result.tokens.flat();
  ASSERT_EQ(flat.size(), 8u);
  EXPECT_TRUE(flat[1].is_group(Delimiter::Parenthesis));
  // The size counts every token at any depth below the head: b, the bracket group, c, d and the
  // brace group make 5. Adding it to the head's index plus one gives the next sibling, here 1 + 1
  // + 5 = 7, the token e.
  EXPECT_EQ(flat[1].size, 5u);
  EXPECT_TRUE(flat[3].is_group(Delimiter::Bracket));
  EXPECT_EQ(flat[3].size, 2u);
  EXPECT_TRUE(flat[6].is_group(Delimiter::Brace));
  EXPECT_EQ(flat[6].size, 0u);
  // Trees count at the top level alone: a, the parenthesised group and e.
  EXPECT_EQ(l->result.tokens.tree_count(), 3u);
}

// Compares addresses to show that texts are not copied. The two texts made for the doc comment are
// left out, since the source does not contain them in that form.
TEST(Lexer, TextsAreViewsIntoTheSource) {
  auto l = run_lexer("ident r#raw \"str\" 1.5f32 /// doc\n");
  ASSERT_FALSE(l->result.error);
  const auto flat = l->result.tokens.flat();
  const char* begin = l->source.data();
  const char* end = begin + l->source.size();
  std::size_t checked = 0;
  for (const Token& t : flat) {
    if (!t.is_ident() && !t.is_literal()) continue;
    if (t.text == "doc" || t.text.starts_with("\" doc")) continue;  // made for the doc comment
    EXPECT_TRUE(t.text.data() >= begin && t.text.data() + t.text.size() <= end) << t.text;
    ++checked;
  }
  // The four are ident, raw, the string and the float. Without this count the test would also pass
  // if the loop skipped everything.
  EXPECT_EQ(checked, 4u);
}

TEST(Lexer, EveryTokenHasASpanInTheMap) {
  auto l = run_lexer("fn f<'a>(x: &'a u8) -> u8 { *x } /// d\n");
  ASSERT_FALSE(l->result.error);
  for (const Token& t : l->result.tokens.flat()) {
    const auto id = static_cast<std::uint32_t>(t.span);
    // Id 0 resolves to the default range, so a token carrying it would have no position of its
    // own.
    EXPECT_GT(id, 0u);
    EXPECT_LT(id, l->map.size());
    if (t.is_group()) {
      EXPECT_GT(static_cast<std::uint32_t>(t.close_span), 0u);
      EXPECT_GT(static_cast<std::uint32_t>(t.entire_span), 0u);
    }
  }
}

TEST(Lexer, LexedLiteralsClassify) {
  // The literal texts come from the lexer and not from hand-written strings, so this checks that
  // both sides agree on what a literal looks like, suffixes and prefixes included.
  struct Case {
    std::string_view source;
    LiteralKind kind;
  };
  const Case cases[] = {
      {.source = "\"a\"", .kind = LiteralKind::Str},
      {.source = "r#\"a\"#", .kind = LiteralKind::RawStr},
      {.source = "b\"a\"", .kind = LiteralKind::ByteStr},
      {.source = "br\"a\"", .kind = LiteralKind::RawByteStr},
      {.source = "c\"a\"", .kind = LiteralKind::CStr},
      {.source = "cr\"a\"", .kind = LiteralKind::RawCStr},
      {.source = "'a'", .kind = LiteralKind::Char},
      {.source = "b'a'", .kind = LiteralKind::Byte},
      {.source = "0x1F_u8", .kind = LiteralKind::Integer},
      {.source = "1.5e3", .kind = LiteralKind::Float},
      {.source = "/// doc", .kind = LiteralKind::Str},
  };
  for (const Case& c : cases) {
    auto l = run_lexer(c.source);
    ASSERT_FALSE(l->result.error) << c.source;
    const Token* lit = nullptr;
    for (const Token& t : l->result.tokens.flat()) {
      // Each source holds a single literal, for the doc comment the one inside its attribute. The
      // pointer stays valid because l owns the tokens until the end of the iteration.
      if (t.is_literal()) lit = &t;
    }
    ASSERT_NE(lit, nullptr) << c.source;
    EXPECT_EQ(classify_literal(lit->text).kind, c.kind) << c.source;
  }
}

TEST(Lexer, DocCommentValueIsTheCommentText) {
  auto l = run_lexer("/// say \"hi\" \\ it's\t\u200B");
  ASSERT_FALSE(l->result.error);
  // Index 4 is the literal, after #, the group head, doc and =. The lexer escaped the quotes, the
  // backslash, the tab and the zero-width space, and string_literal_value has to undo all of that
  // to give back the comment's own text.
  const Token& lit = l->result.tokens.flat()[4];
  ASSERT_TRUE(lit.is_literal());
  EXPECT_EQ(string_literal_value(lit.text), " say \"hi\" \\ it's\t\u200B");
}

// A lexer that called itself once per open delimiter would need 100000 nested calls here and could
// run out of stack.
TEST(Lexer, DeepNestingUsesNoRecursion) {
  constexpr std::uint32_t kDepth = 100'000;
  std::string source(kDepth, '(');
  source += std::string(kDepth, ')');
  auto l = run_lexer(source);
  ASSERT_FALSE(l->result.error);
  const auto flat = l->result.tokens.flat();
  // Closing delimiters add no tokens, so 200000 characters give 100000 group heads, each nested in
  // the one before.
  ASSERT_EQ(flat.size(), kDepth);
  EXPECT_EQ(flat[0].size, kDepth - 1);
  EXPECT_EQ(flat[kDepth - 1].size, 0u);
  // The outermost group closes with the last character, at column 200000, and the exclusive end is
  // one further.
  EXPECT_TRUE(same_range(l->map.range(flat[0].close_span),
                         {{1, 2 * kDepth}, {1, 2 * kDepth + 1}}));

  auto unclosed = run_lexer(std::string(kDepth, '['));
  ASSERT_TRUE(unclosed->result.error);
  EXPECT_EQ(unclosed->result.error->message, "unclosed delimiter `[`");
  // Of all the open delimiters the innermost one is reported, here the last character of the text.
  EXPECT_EQ(unclosed->result.error->pos.column, kDepth);
}

// One input that must fail. The position is where the offending token or delimiter starts, not
// where the lexer gave up, so 0b102 is reported at column 1 and not at the digit 2.
struct ErrorCase {
  std::string_view name;
  std::string_view source;
  std::string_view message;
  SourcePos pos;
  Edition edition = Edition::E2021;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class LexErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LexErrors, MessageAndPosition) {
  const ErrorCase& c = GetParam();
  auto l = run_lexer(c.source, c.edition);
  // If the input lexes after all, the failure shows which tokens came out.
  ASSERT_TRUE(l->result.error) << render(l->result.tokens.flat());
  EXPECT_EQ(l->result.error->message, c.message);
  EXPECT_EQ(l->result.error->pos.line, c.pos.line);
  EXPECT_EQ(l->result.error->pos.column, c.pos.column);
  // An error leaves no partial result, so a caller cannot take the tokens before it for the whole
  // text.
  EXPECT_TRUE(l->result.tokens.empty());
}

// These inputs end, or in one case reach the end of the line, before the literal or comment is
// closed. In "abc\" the backslash escapes the last quote; r##"a"# has one hash too few after its
// quote; two block comments are opened but one is closed, and the error points at the outer one.
INSTANTIATE_TEST_SUITE_P(
    Unterminated, LexErrors,
    testing::Values(
        ErrorCase{.name = "string", .source = "x \"abc", .message = "unterminated double quote string",
                  .pos = {1, 3}},
        ErrorCase{.name = "string_escaped_quote", .source = R"("abc\")",
                  .message = "unterminated double quote string", .pos = {1, 1}},
        ErrorCase{.name = "byte_string", .source = "b\"a", .message = "unterminated double quote byte string",
                  .pos = {1, 1}},
        ErrorCase{.name = "c_string", .source = "c\"a", .message = "unterminated C string", .pos = {1, 1}},
        ErrorCase{.name = "raw_string", .source = "r#\"a\"", .message = "unterminated raw string",
                  .pos = {1, 1}},
        ErrorCase{.name = "raw_string_more_hashes", .source = "\n  r##\"a\"#",
                  .message = "unterminated raw string", .pos = {2, 3}},
        ErrorCase{.name = "char", .source = "'\\", .message = "unterminated character literal",
                  .pos = {1, 1}},
        ErrorCase{.name = "char_at_line_end", .source = "'\\n\nx'", .message = "unterminated character literal",
                  .pos = {1, 1}},
        ErrorCase{.name = "byte", .source = "b'a", .message = "unterminated byte constant", .pos = {1, 1}},
        ErrorCase{.name = "block_comment", .source = "a /* /* */", .message = "unterminated block comment",
                  .pos = {1, 3}},
        ErrorCase{.name = "block_doc", .source = "/** a", .message = "unterminated block doc-comment",
                  .pos = {1, 1}}));

// A wrong or surplus closer is reported at the closer itself, a missing one at the opener. In the
// unclosed case the complete (x) is passed over and the brace at column 8 is named.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, LexErrors,
    testing::Values(
        ErrorCase{.name = "mismatched", .source = "fn f() { (] }",
                  .message = "mismatched closing delimiter `]`", .pos = {1, 11}},
        ErrorCase{.name = "unclosed", .source = "fn f() {\n  (x)\n",
                  .message = "unclosed delimiter `{`", .pos = {1, 8}},
        ErrorCase{.name = "unexpected_close", .source = "a)\n", .message = "unexpected closing delimiter `)`",
                  .pos = {1, 2}}));

// The nul case gives its length because a string_view built from a plain C string would stop at
// the zero byte. Bytes that are not valid UTF-8 get a message of their own, at the column of the
// first bad sequence: in the second line of invalid_utf8 that is column 3, after the space and the
// c.
INSTANTIATE_TEST_SUITE_P(
    StrayInput, LexErrors,
    testing::Values(
        ErrorCase{.name = "backslash", .source = "a \\ b", .message = "unknown start of token: \\",
                  .pos = {1, 3}},
        ErrorCase{.name = "euro", .source = "é €", .message = "unknown start of token: \\u{20ac}",
                  .pos = {1, 3}},
        ErrorCase{.name = "backtick", .source = "`", .message = "unknown start of token: `", .pos = {1, 1}},
        ErrorCase{.name = "nul", .source = std::string_view("a\0", 2),
                  .message = "unknown start of token: \\u{0}", .pos = {1, 2}},
        ErrorCase{.name = "emoji", .source = "x😀", .message = "unknown start of token: \\u{1f600}",
                  .pos = {1, 2}},
        ErrorCase{.name = "invalid_utf8", .source = "ab\n c\xC3(", .message = "stream did not contain valid UTF-8",
                  .pos = {2, 3}},
        ErrorCase{.name = "overlong_utf8", .source = "\xC0\xAF", .message = "stream did not contain valid UTF-8",
                  .pos = {1, 1}},
        ErrorCase{.name = "surrogate_utf8", .source = "x\xED\xA0\x80", .message = "stream did not contain valid UTF-8",
                  .pos = {1, 2}},
        ErrorCase{.name = "bare_cr_in_doc", .source = "/// a\rb", .message = "bare CR not allowed in doc-comment",
                  .pos = {1, 1}}));

// From 2021 on an identifier directly before a quote or a # is a reserved prefix, so foo"x" fails
// here, while the prefix_2018 case above gets two tokens from the same text. The 2024 rows need
// their edition for the same reason: hashes_2021 shows that "##x" is still accepted in 2021.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, LexErrors,
    testing::Values(
        ErrorCase{.name = "unknown_prefix", .source = "foo\"x\"", .message = "prefix `foo` is unknown",
                  .pos = {1, 1}},
        ErrorCase{.name = "prefix_before_char", .source = "r'x'", .message = "prefix `r` is unknown",
                  .pos = {1, 1}},
        ErrorCase{.name = "prefix_before_hash", .source = "k#x", .message = "prefix `k` is unknown",
                  .pos = {1, 1}},
        ErrorCase{.name = "byte_hash", .source = "b#", .message = "prefix `b` is unknown", .pos = {1, 1}},
        ErrorCase{.name = "lifetime_prefix", .source = "'a#", .message = "prefix `'a` is unknown",
                  .pos = {1, 1}},
        ErrorCase{.name = "raw_delimiter", .source = "r#1", .message =
                  "found invalid character; only `#` is allowed in raw string delimitation: 1",
                  .pos = {1, 1}},
        ErrorCase{.name = "raw_underscore", .source = "r#_", .message = "`_` cannot be a raw identifier",
                  .pos = {1, 1}},
        ErrorCase{.name = "raw_self", .source = "r#self", .message = "`self` cannot be a raw identifier",
                  .pos = {1, 1}},
        ErrorCase{.name = "guarded_string_2024", .source = "#\"x\"#", .message = "invalid string literal",
                  .pos = {1, 1}, .edition = Edition::E2024},
        ErrorCase{.name = "multi_hash_2024", .source = "x ##", .message = "reserved multi-hash token is forbidden",
                  .pos = {1, 3}, .edition = Edition::E2024}));

// These literals are closed or clearly delimited but have a wrong shape. In "1e+x" the exponent
// has a sign but no digit, and in "0x_" the underscore does not count as a digit. The quoted 'r#a'
// is judged as a character literal with too many characters, not as a raw lifetime, because of its
// closing quote.
INSTANTIATE_TEST_SUITE_P(
    LiteralShapes, LexErrors,
    testing::Values(
        ErrorCase{.name = "empty_char", .source = "''", .message = "empty character literal", .pos = {1, 1}},
        ErrorCase{.name = "long_char", .source = "'ab'", .message = "character literal may only contain one codepoint",
                  .pos = {1, 1}},
        ErrorCase{.name = "long_byte", .source = "b'ab'", .message = "character literal may only contain one codepoint",
                  .pos = {1, 1}},
        ErrorCase{.name = "raw_lifetime_quoted", .source = "'r#a'", .message = "character literal may only contain one codepoint",
                  .pos = {1, 1}},
        ErrorCase{.name = "underscore_suffix", .source = "'x'_", .message = "underscore literal suffix is not allowed",
                  .pos = {1, 1}},
        ErrorCase{.name = "numeric_lifetime", .source = "'1a", .message = "lifetimes cannot start with a number",
                  .pos = {1, 1}},
        ErrorCase{.name = "empty_exponent", .source = "1e+x", .message = "expected at least one digit in exponent",
                  .pos = {1, 1}},
        ErrorCase{.name = "no_digits", .source = "0x_", .message = "no valid digits found for number",
                  .pos = {1, 1}},
        ErrorCase{.name = "bad_binary_digit", .source = "0b102", .message = "invalid digit for a base 2 literal",
                  .pos = {1, 1}},
        ErrorCase{.name = "bad_octal_digit", .source = "0o78", .message = "invalid digit for a base 8 literal",
                  .pos = {1, 1}},
        ErrorCase{.name = "hex_float", .source = "0x1.5", .message = "hexadecimal float literal is not supported",
                  .pos = {1, 1}}));

struct ShebangCase {
  std::string_view name;
  std::string_view source;
  std::string_view tokens;
};

void PrintTo(const ShebangCase& c, std::ostream* os) { *os << c.name; }

class LexShebang : public testing::TestWithParam<ShebangCase> {};

TEST_P(LexShebang, FirstLine) {
  const ShebangCase& c = GetParam();
  auto l = run_lexer(c.source);
  ASSERT_FALSE(l->result.error) << l->result.error->message;
  EXPECT_EQ(render(l->result.tokens.flat()), c.tokens);
}

// A first line starting with #! is dropped unless the next thing after whitespace and comments is
// an opening bracket, which makes it an inner attribute. That search may cross lines: in
// attribute_after_comments the bracket stands on the second line. Away from the start of the text,
// #! is two puncts.
INSTANTIATE_TEST_SUITE_P(
    Table, LexShebang,
    testing::Values(
        ShebangCase{.name = "interpreter", .source = "#!/usr/bin/env rust-script\nfn",
                    .tokens = "I(fn)"},
        ShebangCase{.name = "only_line", .source = "#!x", .tokens = ""},
        ShebangCase{.name = "inner_attribute", .source = "#![allow(x)]",
                    .tokens = "P(#~) P(!) [I(allow) (I(x))]"},
        ShebangCase{.name = "attribute_after_comments", .source = "#! /* c */ // d\n [a]",
                    .tokens = "P(#~) P(!) [I(a)]"},
        ShebangCase{.name = "not_first_line", .source = "x\n#!y",
                    .tokens = "I(x) P(#~) P(!) I(y)"}));


// ---------------------------------------------------------------- span table

TEST(SourceMap, SpansOfSeveralTextsAndGivenRanges) {
  const std::string first = "ab\ncd";
  const std::string second = "é\nxyz";
  SourceMap map;
  const auto a = map.add_text(first);
  const auto b = map.add_text(second);
  // Both calls can fail, and the offsets below dereference their results.
  ASSERT_TRUE(a && b);
  struct Case {
    SpanId id;
    SourceRange want;
  };
  // Offsets are relative to where each text was placed in the map. Byte 3 of the first text is the
  // c after the newline, so 3 to 5 is 2:1 to 2:3. The é of the second text takes two bytes but one
  // column, and xyz starts at byte 3, after the newline.
  const Case cases[] = {
      {.id = map.add_bytes(*a + 3, *a + 5), .want = {{2, 1}, {2, 3}}},
      // The end of the first text is its own, not the start of the second.
      {.id = map.add_bytes(*a + 5, *a + 5), .want = {{2, 3}, {2, 3}}},
      {.id = map.add_bytes(*b, *b + 2), .want = {{1, 1}, {1, 2}}},
      {.id = map.add_bytes(*b + 3, *b + 6), .want = {{2, 1}, {2, 4}}},
      {.id = map.add({{7, 2}, {9, 4}}), .want = {{7, 2}, {9, 4}}},
      {.id = resolved_at_call_site(map.add_bytes(*a, *a + 1)), .want = {{1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(map.contains(c.id));
    EXPECT_TRUE(same_range(map.range(c.id), c.want)) << static_cast<std::uint32_t>(c.id);
  }
  // Ids run below size, so size itself is the first one the map does not know.
  EXPECT_FALSE(map.contains(SpanId{static_cast<std::uint32_t>(map.size())}));
  EXPECT_TRUE(same_range(map.range(SpanId{0}), {}));
}

// ---------------------------------------------------------------- runs

/// The source lexed a run at a time, each run as short as the lexer allows.
struct RunLexed {
  Arena arena;
  SourceMap map;
  std::vector<Token> tokens;
  std::optional<LexError> error;
  std::size_t runs = 0;
};

// The source is a view that the tokens go on pointing into, so the caller has to keep the text
// alive as long as the result.
std::unique_ptr<RunLexed> lex_in_runs(std::string_view source) {
  auto r = std::make_unique<RunLexed>();
  TreeLexer lexer(source, Edition::E2021, r->arena, r->map);
  while (!lexer.done()) {
    const std::size_t before = r->tokens.size();
    // A false return ends the loop early; the reason is then read from the lexer below. Tokens are
    // appended to the same vector, so the runs before a failure stay in it.
    if (!lexer.lex_trees(r->tokens, 1)) break;
    // Each run holds whole trees: its group sizes stay inside it.
    for (std::size_t i = before; i < r->tokens.size(); ++i) {
      if (r->tokens[i].is_group()) {
        // A group's content ends at its own index plus one plus its size. If a run had stopped
        // inside a group, that end would lie past the tokens delivered so far.
        EXPECT_LE(i + 1 + r->tokens[i].size, r->tokens.size());
      }
    }
    ++r->runs;
  }
  r->error = lexer.error();
  return r;
}

class LexRuns : public testing::TestWithParam<std::string_view> {};

TEST_P(LexRuns, SameTokensSpansAndErrorsAsOneLex) {
  const std::string source(GetParam());
  auto whole = run_lexer(source);
  auto runs = lex_in_runs(source);
  ASSERT_EQ(whole->result.error.has_value(), runs->error.has_value());
  if (runs->error) {
    EXPECT_EQ(runs->error->message, whole->result.error->message);
    EXPECT_EQ(runs->error->pos.line, whole->result.error->pos.line);
    EXPECT_EQ(runs->error->pos.column, whole->result.error->pos.column);
    // The tokens are not compared after an error: the whole lex returns none, while the runs may
    // already have delivered the trees before it.
    return;
  }
  const auto flat = whole->result.tokens.flat();
  EXPECT_EQ(render(runs->tokens), render(flat));
  ASSERT_EQ(runs->tokens.size(), flat.size());
  for (std::size_t i = 0; i < flat.size(); ++i) {
    // Each side has its own map and may number its spans differently, so the ranges are compared
    // and not the ids.
    EXPECT_TRUE(same_range(runs->map.range(runs->tokens[i].span), whole->map.range(flat[i].span)))
        << "token " << i;
    if (flat[i].is_group()) {
      EXPECT_TRUE(same_range(runs->map.range(runs->tokens[i].entire_span),
                             whole->map.range(flat[i].entire_span)))
          << "group " << i;
    }
  }
}

// The sources put a possible break where state has to carry over: between the joint halves of ->
// or ::, among the tokens of a doc comment, and after a shebang line, which may be skipped in the
// first run alone. The last four must fail, with an unterminated string, a mismatched closer, an
// unclosed brace and a stray one, and each must give the same message and position either way.
INSTANTIATE_TEST_SUITE_P(
    Table, LexRuns,
    testing::Values("fn a() {} fn b() {}", "a :: b ; c ->d", "#![x] //! d\n/// e\nfn f<'a>() {}",
                    "x;;#[y] 'a: loop {}", "#!/bin/run\nuse a::{b, c};", "f(a, [b, {c}]) g",
                    "ok() ; \"unterminated", "a ( b ] c", "fn f() {", "x\n}"));

}  // namespace
}  // namespace tfwrap
