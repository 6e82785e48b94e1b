// Templates: Rust text appended token by token, with holes for tokens,
// numbers and string literals, in pieces whose groups may stay open.
#include "syntax/template.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {
namespace {

using testing::render;
using testing::Source;

/// Every span of `tokens` (a group's three) at any depth.
std::vector<SpanId> spans_of(const TokenStream& tokens) {
  struct Spans {
    std::vector<SpanId> seen;
    void open(const Token& head) {
      seen.insert(seen.end(), {head.span, head.close_span, head.entire_span});
    }
    void token(const Token& t) { seen.push_back(t.span); }
  };
  Spans spans;
  walk(tokens.flat(), spans);
  return spans.seen;
}

struct TextCase {
  std::string_view name;
  std::string_view code;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TemplateText : public ::testing::TestWithParam<TextCase> {};

// The template spells the tokens the lexer makes of the same text, spacing
// and groups included, every one of them at the builder's call site.
TEST_P(TemplateText, IsTheLexedTextAtTheCallSite) {
  const TextCase& c = GetParam();
  Source src;
  const SpanId at = src.call_site();
  TokenBuilder out(src.arena(), at);
  emit_template(out, c.code);
  const TokenStream made = std::move(out).finish();
  EXPECT_EQ(render(made), render(src.lex(c.code)));
  for (const SpanId span : spans_of(made)) EXPECT_EQ(span, at);
}

const TextCase kTextCases[] = {
    {.name = "path_and_arrow", .code = "fn f(x: u32) -> ::core::option::Option<u32>"},
    {.name = "joint_runs", .code = "a &= b; c != 0 && d || !e; x >>= 1; y => z"},
    {.name = "two_closing_angles", .code = "Vec<Vec<u8> >"},
    {.name = "numbers", .code = "[0, 7, 0x7fff, 1u32, 31]"},
    {.name = "strings", .code = R"(f("a", "b \" c", "", "{}: \\ {:?}"))"},
    {.name = "lifetimes", .code = "fn f<'a>(x: &'a str) -> &'static str where 'a: 'static"},
    {.name = "lifetime_in_angles", .code = "Formatter<'_>"},
    {.name = "nested_groups", .code = "{ [ ( ) ] { } } ( [ ] )"},
    {.name = "lines", .code = "\n#[cfg(test)]\nfn f() {\n  g();\n}\n"},
    {.name = "closure", .code = "map(|s| s.len()).all(|&(i, _)| i)"},
};

INSTANTIATE_TEST_SUITE_P(Templates, TemplateText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each kind of hole appends its own: a stream's and a token's tokens with
// their spans, a number and a string at the call site or the hole's span.
TEST(TemplateHoles, AppendWhatTheyHold) {
  Source src;
  const SpanId at = src.call_site();
  const TokenStream stream = src.lex("a::b(c)");
  const TokenStream name = src.lex("avx2");
  const Token& token = name.flat().front();
  const SpanId there = src.map().add({});
  TokenBuilder out(src.arena(), at);
  emit_template(out, "let $0 = $1 + $2; f($3, $4, $5); $0",
                {Hole(stream), Hole(token), Hole::number(16), Hole::string("a \"b\"", there),
                 Hole::joined({"x", "::", "y"}, there), Hole(stream.flat().subspan(3))});
  const TokenStream made = std::move(out).finish();
  EXPECT_EQ(render(made),
            render(src.lex(R"(let a::b(c) = avx2 + 16; f("a \"b\"", "x::y", b(c)); a::b(c))")));

  // Where each token of the output comes from, in order.
  std::vector<SpanId> expected = {at};                              // let
  for (const SpanId s : spans_of(stream)) expected.push_back(s);  // $0
  expected.insert(expected.end(), {at, token.span, at, at, at, at});  // = $1 + 16 ; f
  expected.insert(expected.end(), {at, at, at});                  // the call's group
  expected.insert(expected.end(), {there, at, there, at});        // $3 , $4 ,
  for (const SpanId s : spans_of(stream.slice(3, stream.flat_size()))) expected.push_back(s);
  expected.push_back(at);                                         // ;
  for (const SpanId s : spans_of(stream)) expected.push_back(s);  // $0
  EXPECT_EQ(spans_of(made), expected);
}

TEST(TemplateHoles, NumbersAsTheirDecimalText) {
  Source src;
  for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{10},
                                std::uint64_t{42}, std::uint64_t{99}, std::uint64_t{100},
                                std::uint64_t{16384}, std::numeric_limits<std::uint64_t>::max()}) {
    EXPECT_EQ(number_text(src.arena(), n), std::to_string(n));
  }
}

// A group that one piece opens holds what is written between the pieces.
TEST(TemplateWriterPieces, KeepGroupsOpenAcrossPieces) {
  Source src;
  const SpanId at = src.call_site();
  TokenBuilder out(src.arena(), at);
  {
    TemplateWriter t(out);
    t("mod m { fn f() -> [u8;");
    out.literal("4", at);
    t("] {");
    out.ident("g");
    t("($0) } }", {Hole::number(3)});
  }
  const TokenStream made = std::move(out).finish();
  EXPECT_EQ(render(made), render(src.lex("mod m { fn f() -> [u8; 4] { g(3) } }")));
  for (const SpanId span : spans_of(made)) EXPECT_EQ(span, at);
}

// Pieces written by a recursion (a module per module of the input) nest as
// deeply as it goes.
TEST(TemplateWriterPieces, NestAsDeeplyAsTheirWriter) {
  constexpr int kDepth = 300;
  Source src;
  TokenBuilder out(src.arena(), src.call_site());
  std::string nested;
  {
    TemplateWriter t(out);
    for (int i = 0; i < kDepth; ++i) {
      t("mod m {");
      nested += "mod m { ";
    }
    for (int i = 0; i < kDepth; ++i) {
      t("}");
      nested += "} ";
    }
  }
  EXPECT_EQ(render(std::move(out).finish()), render(src.lex(nested)));
}

struct MalformedCase {
  std::string_view name;
  std::string_view code;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedTemplate : public ::testing::TestWithParam<MalformedCase> {};

// A template is program text: one that cannot be read is the core's fault,
// which the entry reports as an internal error.
TEST_P(MalformedTemplate, IsALogicError) {
  Source src;
  TokenBuilder out(src.arena(), src.call_site());
  EXPECT_THROW(emit_template(out, GetParam().code, {Hole::number(1)}), std::logic_error);
}

const MalformedCase kMalformedCases[] = {
    {.name = "close_without_open", .code = "a ) b"},
    {.name = "unterminated_string", .code = "f(\"abc"},
    {.name = "escape_at_the_end", .code = "\"abc\\"},
    {.name = "hole_out_of_range", .code = "f($1)"},
    {.name = "hole_without_digit", .code = "f($)"},
    {.name = "dollar_at_the_end", .code = "f $"},
};

INSTANTIATE_TEST_SUITE_P(Templates, MalformedTemplate, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tfwrap
