// The flat buffers between the shim and the core: streams sent through the
// fake shim, rejection of malformed input buffers, output checks and the
// extern "C" entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/ffi.hpp"
#include "bridge/flat.hpp"
#include "bridge/ident_check.hpp"
#include "fake_shim.hpp"
#include "rustc_version.hpp"
#include "support.hpp"
#include "syntax/builder.hpp"
#include "test_codec.hpp"

namespace tfwrap {
namespace {

// Little byte-string builders for hand-made buffers.
std::string u32le(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
std::string text(std::string_view s) { return u32le(static_cast<std::uint32_t>(s.size())) + std::string(s); }
std::string ident(std::uint32_t span, std::string_view name) { return "i" + u32le(span) + text(name); }
std::string punct(char c, std::uint32_t span) { return std::string("p") + c + u32le(span); }
std::string literal(std::uint32_t span, std::uint32_t origin, std::string_view src) {
  return "l" + u32le(span) + u32le(origin) + text(src);
}
// An identifier only the compiler makes, sent with its origin.
std::string original_ident(std::uint32_t span, std::uint32_t origin, std::string_view name) {
  return "o" + u32le(span) + u32le(origin) + text(name);
}
// A lazy group record (`P`, `B`, `C` or `N`), all three spans `span`.
std::string group(char tag, std::uint32_t span, std::uint32_t origin) {
  return std::string(1, tag) + u32le(span) + u32le(span) + u32le(span) + u32le(origin);
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr flat::TableSizes kSizes{
    .span_count = 10, .literal_count = 2, .group_count = 3, .ident_count = 2};

/// Whether `expect_same_tokens` compares the origins of identifiers and
/// groups, which the fake shim numbers anew as it sends them.
enum class Origins { Compare, Renumbered };

void expect_same_tokens(std::span<const Token> got, std::span<const Token> want,
                        Origins origins = Origins::Compare) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("token " + std::to_string(i));
    const Token& a = got[i];
    const Token& b = want[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.span, b.span);
    switch (b.kind) {
      case TokenKind::Ident:
        EXPECT_EQ(a.raw, b.raw);
        if (origins == Origins::Compare) {
          EXPECT_EQ(a.origin, b.origin);
        }
        break;
      case TokenKind::Punct:
        EXPECT_EQ(a.punct, b.punct);
        EXPECT_EQ(a.spacing, b.spacing);
        break;
      case TokenKind::Literal: EXPECT_EQ(a.origin, b.origin); break;
      case TokenKind::Group:
        if (origins == Origins::Compare) {
          EXPECT_EQ(a.origin, b.origin);
        }
        EXPECT_EQ(a.delimiter, b.delimiter);
        EXPECT_EQ(a.close_span, b.close_span);
        EXPECT_EQ(a.entire_span, b.entire_span);
        EXPECT_EQ(a.size, b.size);
        break;
    }
  }
}

SpanId sp(std::uint32_t id) { return SpanId{id}; }

/// `$crate` as the compiler hands it over: an identifier with an origin.
Token dollar_crate(SpanId span, std::uint32_t origin) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = "$crate";
  t.span = span;
  t.origin = origin;
  return t;
}

// Every kind of record: plain, raw and non-ASCII identifiers, both spacings,
// original and new literals, all four delimiters, empty and nested groups,
// original groups (copied with `tree`) and new ones.
TokenStream sample_stream(Arena& arena) {
  TokenBuilder b(arena, kBridgeCallSite);
  b.ident("fn", sp(1)).ident("try", sp(2), IdentForm::Raw).ident("café", sp(3));
  b.token(dollar_crate(sp(4), 1));
  b.punct(">>=", sp(4)).punct("::", resolved_at_call_site(sp(9)));
  Token lit;
  lit.kind = TokenKind::Literal;
  lit.text = "r#\"raw\"#";
  lit.span = sp(5);
  lit.origin = 1;
  b.token(lit);
  b.string_literal("new \"text\"", sp(0));
  b.group(Delimiter::Parenthesis, sp(6), sp(7), sp(8), [&] {
    b.group(Delimiter::Bracket, sp(1), sp(2), sp(3), [&] {
      b.group(Delimiter::Brace, [] {});
      b.group(Delimiter::None, sp(9), sp(9), sp(9), [&] { b.punct("'", sp(9)).ident("a", sp(9)); });
    });
    b.punct(",", sp(6));
  });
  Token original;
  original.kind = TokenKind::Group;
  original.delimiter = Delimiter::Bracket;
  original.span = sp(7);
  original.close_span = sp(8);
  original.entire_span = sp(9);
  original.origin = 2;
  original.size = 1;
  const Token content[] = {original, lit};
  b.tree(content);
  b.punct(";", sp(0));
  return std::move(b).finish();
}

// Sent one level at a time and fetched whole, a stream keeps every field;
// the shim numbers the groups and `$crate`s it sends by the order it meets
// them, and the core's tokens carry those numbers.
TEST(FlatBuffer, StreamsSentOneLevelAtATimeKeepEveryField) {
  Arena arena;
  const TokenStream original = sample_stream(arena);
  fuzz::FakeShim shim(kSizes.span_count, fuzz::Fault::None, 0, kSizes.literal_count);
  const fuzz::FakeShim::Received received = shim.receive(original);
  ASSERT_TRUE(received.stream.ok()) << received.stream.error().message;
  const auto got = received.stream->flat();
  const auto want = original.flat();
  expect_same_tokens(got, want, Origins::Renumbered);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("token " + std::to_string(i));
    EXPECT_FALSE(got[i].lazy);
    if (got[i].is_group()) {
      EXPECT_EQ(shim.group(got[i].origin), &want[i]);
    }
    if (got[i].is_ident() && want[i].origin != kNoOrigin) {
      EXPECT_EQ(shim.ident(got[i].origin), &want[i]);
    }
  }
  EXPECT_FALSE(shim.asked_twice());
  // Sending what the core received gives the same bytes: the format has one
  // spelling for each stream.
  fuzz::FakeShim first(kSizes.span_count, fuzz::Fault::None, 0, kSizes.literal_count);
  fuzz::FakeShim again(kSizes.span_count, fuzz::Fault::None, 0, kSizes.literal_count);
  EXPECT_EQ(again.input(*received.stream), first.input(original));
}

TEST(FlatBuffer, DecodedTextsPointIntoTheBuffer) {
  const std::string buf = u32le(2) + ident(1, "name") + literal(2, 0, "1u8");
  auto decoded = flat::decode(as_bytes(buf), kSizes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  for (const Token& tok : decoded->flat()) {
    EXPECT_GE(tok.text.data(), buf.data());
    EXPECT_LE(tok.text.data() + tok.text.size(), buf.data() + buf.size());
  }
}

TEST(FlatBuffer, EmptyStreamRoundTrips) {
  const std::string buf = u32le(0);
  auto decoded = flat::decode(as_bytes(buf), kSizes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(decoded->empty());
  const auto bytes = fuzz::stream_buffer(*decoded);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), buf);
}

// The example of docs/bridge.md, byte for byte: `f(x)` one level deep, and
// the answer for the group's content.
TEST(FlatBuffer, MatchesTheDocumentedLayout) {
  const std::uint8_t doc[] = {
      5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // 5 spans, 0, 1 group, 0
      0x02, 0, 0, 0,                                   // count
      0x69, 1, 0, 0, 0, 1, 0, 0, 0, 0x66,              // i 1 "f"
      0x50, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,        // P 2 3 4
      0, 0, 0, 0,                                      //   origin 0
  };
  const std::uint8_t answer[] = {
      6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // 6 spans, 0, 1 group, 0
      0x01, 0, 0, 0,                                   // count
      0x69, 5, 0, 0, 0, 1, 0, 0, 0, 0x78,              // i 5 "x"
  };
  Arena arena;
  TokenBuilder b(arena, kBridgeCallSite);
  b.ident("f", sp(1));
  Token lazy;
  lazy.kind = TokenKind::Group;
  lazy.delimiter = Delimiter::Parenthesis;
  lazy.lazy = true;
  lazy.span = sp(2);
  lazy.close_span = sp(3);
  lazy.entire_span = sp(4);
  lazy.origin = 0;
  b.token(lazy);
  const TokenStream top = std::move(b).finish();
  TokenBuilder x(arena, kBridgeCallSite);
  x.ident("x", sp(5));
  const TokenStream content = std::move(x).finish();
  const flat::TableSizes sizes{.span_count = 5, .literal_count = 0, .group_count = 1};
  EXPECT_EQ(fuzz::input_buffer(top, sizes), std::vector<std::uint8_t>(std::begin(doc), std::end(doc)));
  EXPECT_EQ(fuzz::input_buffer(content, {.span_count = 6, .literal_count = 0, .group_count = 1}),
            std::vector<std::uint8_t>(std::begin(answer), std::end(answer)));

  auto decoded = flat::decode_input(doc, {});
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  expect_same_tokens(decoded->stream.flat(), top.flat());
  EXPECT_TRUE(decoded->stream.flat()[1].lazy);
  auto answered = flat::decode_input(answer, decoded->sizes);
  ASSERT_TRUE(answered.ok()) << answered.error().message;
  expect_same_tokens(answered->stream.flat(), content.flat());
}

// An identifier only the compiler makes (`$crate`) travels with its origin
// in a record of its own, laid out as a literal's; docs/bridge.md's example.
TEST(FlatBuffer, IdentifiersWithAnOriginHaveARecordOfTheirOwn) {
  const std::uint8_t doc[] = {
      0x02, 0, 0, 0,                                           // count
      0x6F, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0,                // o span=1 origin=0
      0x24, 0x63, 0x72, 0x61, 0x74, 0x65,                      //   "$crate"
      0x69, 2, 0, 0, 0, 6, 0, 0, 0, 0x63, 0x72, 0x61, 0x74, 0x65, 0x73,  // i 2 "crates"
  };
  Arena arena;
  TokenBuilder b(arena, kBridgeCallSite);
  b.token(dollar_crate(sp(1), 0)).ident("crates", sp(2));
  const TokenStream stream = std::move(b).finish();
  EXPECT_EQ(fuzz::stream_buffer(stream), std::vector<std::uint8_t>(std::begin(doc), std::end(doc)));
  auto decoded = flat::decode(doc, kSizes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  expect_same_tokens(decoded->flat(), stream.flat());
  EXPECT_EQ(decoded->flat()[1].origin, kNoOrigin) << "an ordinary identifier has no origin";

  // The output writes the same record, and reads back with the origin.
  auto out = flat::encode_output(stream, kSizes);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(*out, std::vector<std::uint8_t>(std::begin(doc) + 4, std::end(doc)));
  auto back = fuzz::decode_output(*out, kSizes);
  ASSERT_TRUE(back.ok()) << back.error().message;
  expect_same_tokens(back->flat(), stream.flat());

  // `r#` in an original identifier's text is text, not a raw marker.
  // (The decoded texts point into the buffer, which must outlive them.)
  const std::string raw_text = u32le(1) + original_ident(1, 1, "r#x");
  auto kept = flat::decode(as_bytes(raw_text), kSizes);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_FALSE(kept->flat()[0].raw);
  EXPECT_EQ(kept->flat()[0].text, "r#x");
}

// docs/bridge.md's `$crate::Acc`, an input buffer byte for byte.
TEST(FlatBuffer, MatchesTheDocumentedDollarCrateInput) {
  const std::uint8_t doc[] = {
      5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // 5 spans, 0, 0, 1 identifier
      4, 0, 0, 0,                                      // count
      0x6F, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0x24, 0x63, 0x72, 0x61, 0x74, 0x65,
      0x6A, 0x3A, 2, 0, 0, 0, 0x70, 0x3A, 3, 0, 0, 0,
      0x69, 4, 0, 0, 0, 3, 0, 0, 0, 0x41, 0x63, 0x63,
  };
  auto input = flat::decode_input(doc, {});
  ASSERT_TRUE(input.ok()) << input.error().message;
  EXPECT_EQ(input->sizes.ident_count, 1u);
  Arena arena;
  TokenBuilder b(arena, kBridgeCallSite);
  b.token(dollar_crate(sp(1), 0)).punct(":", sp(2));
  b.punct(":", sp(3)).ident("Acc", sp(4));
  TokenStream want = std::move(b).finish();
  std::vector<Token> tokens(want.flat().begin(), want.flat().end());
  tokens[1].spacing = Spacing::Joint;
  expect_same_tokens(input->stream.flat(), tokens);
  EXPECT_EQ(input->stream.flat()[1].spacing, Spacing::Joint);
}

// Input buffers carry the identifier table's size, the fourth count; it
// bounds the origins and may not shrink.
TEST(FlatBuffer, InputBuffersCountTheIdentifierTable) {
  const std::string record = u32le(1) + original_ident(0, 1, "$crate");
  const std::string header = u32le(1) + u32le(0) + u32le(0);
  auto two = flat::decode_input(as_bytes(header + u32le(2) + record), {});
  ASSERT_TRUE(two.ok()) << two.error().message;
  EXPECT_EQ(two->sizes.ident_count, 2u);
  EXPECT_EQ(two->stream.flat()[0].origin, 1u);
  auto one = flat::decode_input(as_bytes(header + u32le(1) + record), {});
  ASSERT_FALSE(one.ok());
  EXPECT_NE(one.error().message.find("identifier origin 1 out of range"), std::string::npos);
  auto shrank = flat::decode_input(as_bytes(header + u32le(1) + u32le(0)), two->sizes);
  ASSERT_FALSE(shrank.ok());
  EXPECT_NE(shrank.error().message.find("table sizes shrank"), std::string::npos);
}

struct MalformedCase {
  const char* name;
  std::string bytes;
  const char* message;  // a part of the expected message
};

TEST(FlatBuffer, RejectsMalformedBuffers) {
  const MalformedCase cases[] = {
      {.name = "empty", .bytes = "", .message = "missing record count"},
      {.name = "short count", .bytes = std::string("\x01\x00", 2), .message = "missing record count"},
      {.name = "count beyond bytes", .bytes = u32le(1), .message = "exceeds the buffer"},
      {.name = "huge count", .bytes = u32le(0xFFFFFFFF) + ident(1, "a"), .message = "exceeds the buffer"},
      {.name = "unknown tag", .bytes = u32le(1) + "x" + u32le(0) + std::string(1, '\0'), .message = "unknown record tag"},
      {.name = "zero tag", .bytes = u32le(1) + std::string(6, '\0'), .message = "unknown record tag"},
      {.name = "count above records", .bytes = u32le(2) + ident(1, "abcdefgh"), .message = "truncated"},
      {.name = "text longer than buffer", .bytes = u32le(1) + "i" + u32le(1) + u32le(100) + "abc", .message = "truncated"},
      {.name = "text length overflow", .bytes = u32le(1) + "i" + u32le(1) + u32le(0xFFFFFFFF) + "abc", .message = "truncated"},
      {.name = "truncated span", .bytes = u32le(1) + "p;" + std::string("\x01\x00\x00", 3), .message = "exceeds the buffer"},
      {.name = "truncated group", .bytes = u32le(1) + "P" + u32le(0) + u32le(0) + u32le(0) + std::string(2, '\0'), .message = "truncated"},
      {.name = "span out of range", .bytes = u32le(1) + ident(10, "a"), .message = "span id 10 out of range"},
      {.name = "group span out of range", .bytes = u32le(1) + "C" + u32le(0) + u32le(99) + u32le(0) + u32le(0), .message = "span id 99"},
      {.name = "group origin out of range", .bytes = u32le(1) + group('B', 0, 3), .message = "group origin 3 out of range"},
      {.name = "group without origin", .bytes = u32le(1) + group('N', 0, kNoOrigin), .message = "group origin 4294967295 out of range"},
      // Groups come without their content: no record carries one.
      {.name = "group with its content", .bytes = u32le(2) + group('(', 0, 0) + u32le(1) + u32le(6) + punct(',', 0), .message = "unknown record tag 40"},
      {.name = "group record with size and byte length", .bytes = u32le(1) + group('P', 0, 0) + u32le(0) + u32le(0), .message = "8 trailing bytes"},
      {.name = "output group in an input", .bytes = u32le(1) + "g" + u32le(0) + std::string(1, '\0'), .message = "unknown record tag 103"},
      {.name = "literal origin out of range", .bytes = u32le(1) + literal(0, 2, "1"), .message = "origin 2 out of range"},
      {.name = "ident origin out of range", .bytes = u32le(1) + original_ident(0, 2, "$crate"), .message = "identifier origin 2 out of range"},
      {.name = "ident without origin", .bytes = u32le(1) + original_ident(0, kNoOrigin, "$crate"), .message = "identifier origin 4294967295 out of range"},
      {.name = "ident origin span", .bytes = u32le(1) + original_ident(10, 0, "$crate"), .message = "span id 10 out of range"},
      {.name = "ident origin empty", .bytes = u32le(1) + original_ident(0, 0, ""), .message = "empty text"},
      {.name = "ident origin truncated", .bytes = u32le(1) + "o" + u32le(0) + "\x01", .message = "truncated"},
      {.name = "letter as punct", .bytes = u32le(1) + punct('a', 0), .message = "invalid punctuation"},
      {.name = "nul as punct", .bytes = u32le(1) + punct('\0', 0), .message = "invalid punctuation"},
      {.name = "empty ident", .bytes = u32le(1) + ident(0, ""), .message = "empty text"},
      {.name = "empty literal", .bytes = u32le(1) + literal(0, 0, ""), .message = "empty text"},
      {.name = "invalid byte", .bytes = u32le(1) + ident(0, "a\xFF"), .message = "not UTF-8"},
      {.name = "overlong encoding", .bytes = u32le(1) + ident(0, "\xC0\x80"), .message = "not UTF-8"},
      {.name = "surrogate", .bytes = u32le(1) + literal(0, 0, "'\xED\xA0\x80'"), .message = "not UTF-8"},
      {.name = "cut sequence", .bytes = u32le(1) + ident(0, "\xE2\x82"), .message = "not UTF-8"},
      {.name = "trailing bytes", .bytes = u32le(1) + punct(',', 0) + std::string(1, '\0'), .message = "trailing bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = flat::decode(as_bytes(c.bytes), kSizes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos) << decoded.error().message;
    EXPECT_EQ(decoded.error().first, kBridgeCallSite);
  }
}

// A group keeps its origin only while it is copied whole: the shim re-emits
// a group with an origin as the compiler's object, whatever content follows.
TEST(GroupOrigins, SurviveCopiesButNotRebuilding) {
  testing::Source src;
  const TokenStream sent = src.lex("( [ , ] )");
  fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()));
  const fuzz::FakeShim::Received input = shim.receive(sent);
  ASSERT_TRUE(input.stream.ok()) << input.stream.error().message;
  const Token* paren = input.stream->flat().data();
  Arena arena;

  TokenBuilder b(arena, kBridgeCallSite);
  b.append(*input.stream);         // both origins kept
  b.tree(paren + 1);               // the inner group alone, kept
  b.group_like(*paren, [&] {});    // same delimiter and spans, new content
  b.group(Delimiter::Bracket, [&] { b.tree(paren + 1); });
  const TokenStream out = std::move(b).finish();
  std::vector<std::uint32_t> origins;
  for (const Token& t : out.flat()) {
    if (t.is_group()) origins.push_back(t.origin);
  }
  const std::vector<std::uint32_t> want = {0, 1, 1, kNoOrigin, kNoOrigin, 1};
  EXPECT_EQ(origins, want);
  // The appended input comes back entry for entry, every field included.
  expect_same_tokens(out.flat().first(input.stream->flat_size()), input.stream->flat());
}

struct SpanIdCase {
  const char* name;
  std::uint32_t id;
  bool valid;
};

// The top two bits of a span id choose its resolution: none, or the call site
// located at the indexed span. The other two values are refused, and the index
// must name a span whatever the resolution. Decoding and encoding agree.
TEST(FlatBuffer, SpanIdsCarryTheirResolution) {
  const SpanIdCase cases[] = {
      {.name = "plain", .id = 9, .valid = true},
      {.name = "at the call site", .id = 0x8000'0009, .valid = true},
      {.name = "call site at the call site", .id = 0x8000'0000, .valid = true},
      {.name = "at the mixed site", .id = 0x4000'0001, .valid = true},
      {.name = "both top bits", .id = 0xC000'0001, .valid = false},
      {.name = "flagged index out of range", .id = 0x8000'000A, .valid = false},
      {.name = "index out of range", .id = 10, .valid = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string buf = u32le(2) + ident(c.id, "a") + group('C', c.id, 0);
    auto decoded = flat::decode(as_bytes(buf), kSizes);
    Token t;
    t.kind = TokenKind::Ident;
    t.text = "a";
    t.span = SpanId{c.id};
    auto encoded = flat::encode_output(TokenStream(std::vector<Token>{t}), kSizes);
    ASSERT_EQ(decoded.ok(), c.valid);
    ASSERT_EQ(encoded.ok(), c.valid);
    if (!c.valid) {
      EXPECT_NE(decoded.error().message.find("span id"), std::string::npos);
      continue;
    }
    const Token& group_head = decoded->flat()[1];
    for (SpanId id : {decoded->flat()[0].span, group_head.span, group_head.close_span, group_head.entire_span}) {
      EXPECT_EQ(static_cast<std::uint32_t>(id), c.id);
    }
    EXPECT_EQ(span_index(SpanId{c.id}), c.id & 0xF);
    const std::string want = ident(c.id, "a");
    EXPECT_EQ(std::string(encoded->begin(), encoded->end()), want);
  }
}

// Every cut of a valid input buffer is rejected, and every single-byte
// change is either rejected or yields a stream that is written back as the
// changed bytes.
TEST(FlatBuffer, SurvivesCutsAndByteChanges) {
  Arena arena;
  fuzz::FakeShim shim(kSizes.span_count, fuzz::Fault::None, 0, kSizes.literal_count);
  const std::vector<std::uint8_t> bytes = shim.input(sample_stream(arena));
  ASSERT_TRUE(flat::decode_input(bytes, {}).ok());
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    EXPECT_FALSE(flat::decode_input(std::span(bytes.data(), len), {}).ok()) << "cut at " << len;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (const std::uint8_t delta : {1, 0x80, 0xFF}) {
      std::vector<std::uint8_t> changed = bytes;
      changed[i] = static_cast<std::uint8_t>(changed[i] + delta);
      auto decoded = flat::decode_input(changed, {});
      if (!decoded.ok()) continue;
      EXPECT_EQ(fuzz::input_buffer(decoded->stream, decoded->sizes), changed) << "byte " << i;
    }
  }
}

struct EncodeCase {
  const char* name;
  Token token;
  const char* message;
};

TEST(FlatBuffer, OutputEncodingRejectsWhatTheShimCannotRebuild) {
  const auto tok = [](TokenKind kind, std::string_view text, std::uint32_t span) {
    Token t;
    t.kind = kind;
    t.text = text;
    t.span = SpanId{span};
    if (kind == TokenKind::Punct) t.punct = text.empty() ? '\0' : text[0];
    return t;
  };
  Token bad_origin = tok(TokenKind::Literal, "1", 0);
  bad_origin.origin = 5;
  Token bad_group = tok(TokenKind::Group, "", 0);
  bad_group.size = 3;
  Token bad_close = tok(TokenKind::Group, "", 0);
  bad_close.close_span = SpanId{77};
  Token bad_group_origin = tok(TokenKind::Group, "", 0);
  bad_group_origin.origin = 3;
  const Token bad_ident_origin = dollar_crate(sp(0), 2);
  Token raw_ident_origin = dollar_crate(sp(0), 0);
  raw_ident_origin.raw = true;
  const EncodeCase cases[] = {
      {.name = "ident span", .token = tok(TokenKind::Ident, "a", 10), .message = "span id out of range"},
      {.name = "punct span", .token = tok(TokenKind::Punct, ",", 11), .message = "span id out of range"},
      {.name = "close span", .token = bad_close, .message = "span id out of range"},
      {.name = "origin", .token = bad_origin, .message = "origin out of range"},
      {.name = "group origin", .token = bad_group_origin, .message = "group origin out of range"},
      {.name = "ident origin", .token = bad_ident_origin, .message = "identifier origin out of range"},
      {.name = "raw ident origin", .token = raw_ident_origin, .message = "on a raw identifier"},
      {.name = "punct char", .token = tok(TokenKind::Punct, "a", 0), .message = "invalid punctuation"},
      {.name = "empty ident", .token = tok(TokenKind::Ident, "", 0), .message = "invalid identifier text"},
      {.name = "literal bytes", .token = tok(TokenKind::Literal, "\"\xFF\"", 0), .message = "invalid literal text"},
      {.name = "group size", .token = bad_group, .message = "overruns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = flat::encode_output(TokenStream(std::vector<Token>{c.token}), kSizes);
    ASSERT_FALSE(encoded.ok());
    EXPECT_NE(encoded.error().message.find(c.message), std::string::npos) << encoded.error().message;
  }
}

/// A new group whose `size` is given as it stands, right or wrong.
Token sized_group(std::uint32_t size) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = Delimiter::Parenthesis;
  t.size = size;
  return t;
}

Token plain_ident(std::string_view name) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = name;
  return t;
}

std::string new_paren(std::uint32_t count) { return "(" + u32le(0) + u32le(count); }

struct GroupSizeCase {
  const char* name;
  std::vector<Token> flat;
  std::string output;  // empty: refused as overrunning
};

// A group's size at the edge of what follows it: a content that ends exactly
// where its stream, or its enclosing group, ends is written; one entry more
// is refused, even where the stream itself goes on.
TEST(FlatBuffer, OutputEncodingChecksGroupSizesAtTheBoundary) {
  const Token a = plain_ident("a");
  const Token b = plain_ident("b");
  const Token c = plain_ident("c");
  const GroupSizeCase cases[] = {
      {.name = "empty group last", .flat = {a, sized_group(0)}, .output = ident(0, "a") + new_paren(0)},
      {.name = "empty group last, one over", .flat = {a, sized_group(1)}, .output = ""},
      {.name = "fills the stream",
       .flat = {sized_group(2), a, b},
       .output = ident(0, "a") + ident(0, "b") + new_paren(2)},
      {.name = "one over the stream", .flat = {sized_group(3), a, b}, .output = ""},
      {.name = "fills its enclosing group",
       .flat = {sized_group(3), sized_group(2), a, b, c},
       .output = ident(0, "a") + ident(0, "b") + new_paren(2) + new_paren(1) + ident(0, "c")},
      {.name = "one over its enclosing group", .flat = {sized_group(3), sized_group(3), a, b, c}, .output = ""},
      {.name = "the enclosing group one over", .flat = {sized_group(4), sized_group(2), a, b}, .output = ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto encoded = flat::encode_output(TokenStream(test.flat), kSizes);
    if (test.output.empty()) {
      EXPECT_FALSE(encoded.ok()) << "written: " << std::string(encoded->begin(), encoded->end());
      if (!encoded.ok()) {
        EXPECT_NE(encoded.error().message.find("group overruns its stream"), std::string::npos)
            << encoded.error().message;
      }
      continue;
    }
    EXPECT_TRUE(encoded.ok()) << encoded.error().message;
    if (encoded.ok()) {
      EXPECT_EQ(std::string(encoded->begin(), encoded->end()), test.output);
    }
  }
}

struct IdentCase {
  const char* text;
  IdentForm form;
  bool valid;
};

TEST(IdentCheck, AcceptsWhatTheCompilerAccepts) {
  const IdentCase cases[] = {
      {.text = "x", .form = IdentForm::Plain, .valid = true},
      {.text = "_", .form = IdentForm::Plain, .valid = true},
      {.text = "_impl_sum", .form = IdentForm::Plain, .valid = true},
      {.text = "simd_avx2", .form = IdentForm::Plain, .valid = true},
      {.text = "m_sse4_1", .form = IdentForm::Plain, .valid = true},
      {.text = "Z9", .form = IdentForm::Plain, .valid = true},
      {.text = "x$", .form = IdentForm::Plain, .valid = false},
      {.text = "$crate", .form = IdentForm::Plain, .valid = false},
      {.text = "self", .form = IdentForm::Plain, .valid = true},
      {.text = "café", .form = IdentForm::Plain, .valid = true},
      {.text = "名前", .form = IdentForm::Plain, .valid = true},
      {.text = "try", .form = IdentForm::Raw, .valid = true},
      {.text = "fn", .form = IdentForm::Raw, .valid = true},
      {.text = "", .form = IdentForm::Plain, .valid = false},
      {.text = "2x", .form = IdentForm::Plain, .valid = false},
      {.text = "simd_avx-512", .form = IdentForm::Plain, .valid = false},
      {.text = "a b", .form = IdentForm::Plain, .valid = false},
      {.text = "r#try", .form = IdentForm::Plain, .valid = false},
      {.text = "·x", .form = IdentForm::Plain, .valid = false},  // XID_Continue only
      {.text = "€", .form = IdentForm::Plain, .valid = false},
      {.text = "a\xFF", .form = IdentForm::Plain, .valid = false},
      {.text = "_", .form = IdentForm::Raw, .valid = false},
      {.text = "self", .form = IdentForm::Raw, .valid = false},
      {.text = "Self", .form = IdentForm::Raw, .valid = false},
      {.text = "super", .form = IdentForm::Raw, .valid = false},
      {.text = "crate", .form = IdentForm::Raw, .valid = false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_identifier(c.text, c.form), c.valid)
        << c.text << (c.form == IdentForm::Raw ? " (raw)" : "");
  }
}

TEST(IdentCheck, ReportsTheFirstBadIdentifierAtItsSpan) {
  Arena arena;
  TokenBuilder b(arena, kBridgeCallSite);
  b.ident("good", sp(1));
  b.group(Delimiter::Brace, [&] { b.ident("bad-name", sp(4)).ident("self", sp(5), IdentForm::Raw); });
  const TokenStream stream = std::move(b).finish();
  auto status = check_identifiers(stream);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "`bad-name` is not a valid identifier");
  EXPECT_EQ(status.error().first, sp(4));

  TokenBuilder raw(arena, kBridgeCallSite);
  raw.ident("self", sp(2), IdentForm::Raw);
  auto raw_status = check_identifiers(std::move(raw).finish());
  ASSERT_FALSE(raw_status.ok());
  EXPECT_EQ(raw_status.error().message, "`r#self` cannot be a raw identifier");
  EXPECT_EQ(raw_status.error().first, sp(2));

  EXPECT_TRUE(check_identifiers(sample_stream(arena)).ok());
}

// `$crate` is no identifier `Ident::new` makes: with an origin it is the
// compiler's own and passes; without one (the core made it) it is refused.
TEST(IdentCheck, AcceptsCompilerIdentifiersOnlyWithTheirOrigin) {
  Arena arena;
  TokenBuilder with(arena, kBridgeCallSite);
  with.token(dollar_crate(sp(1), 0)).punct("::", sp(2)).ident("Acc", sp(3));
  EXPECT_TRUE(check_identifiers(std::move(with).finish()).ok());

  TokenBuilder without(arena, kBridgeCallSite);
  without.ident("x", sp(1)).ident("$crate", sp(2)).punct("::", sp(3)).ident("Acc", sp(4));
  auto status = check_identifiers(std::move(without).finish());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "`$crate` is not a valid identifier");
  EXPECT_EQ(status.error().first, sp(2));

  // A renamed copy is the core's own token: it loses the origin.
  const Token copy = renamed(dollar_crate(sp(5), 0), "$crate_sse2");
  EXPECT_EQ(copy.origin, kNoOrigin);
  EXPECT_EQ(copy.span, sp(5));
  EXPECT_FALSE(check_identifiers(TokenStream(std::vector<Token>{copy})).ok());
}

// The extern "C" entry, driven as the shim drives it.
struct Call {
  int code = -1;
  std::string output;

  static void sink(void* ctx, const std::uint8_t* data, std::size_t len) {
    static_cast<Call*>(ctx)->output.append(reinterpret_cast<const char*>(data), len);
  }
  /// `args` and `item` are streams one level deep without groups (no
  /// content callback answers for them); each gets the table sizes in
  /// front, as an input buffer has them.
  static Call run(std::uint32_t which, const std::string& args, const std::string& item,
                  std::uint32_t spans = 4, std::uint32_t groups = 0, std::uint32_t idents = 0) {
    const std::string sizes = u32le(spans) + u32le(0) + u32le(groups) + u32le(idents);
    const std::string a = sizes + args;
    const std::string i = sizes + item;
    Call c;
    c.code = tfwrap_expand(which, RustcVersion::kNewest, reinterpret_cast<const std::uint8_t*>(a.data()), a.size(),
                           reinterpret_cast<const std::uint8_t*>(i.data()), i.size(), nullptr,
                           nullptr, &Call::sink, &c);
    return c;
  }
};

TEST(FfiEntry, ReportsBadInputAndUnknownMacros) {
  const std::string empty = u32le(0);
  const Call bad_args = Call::run(TFWRAP_UNSAFE_TARGET_FEATURE, u32le(1) + punct('a', 0), empty);
  EXPECT_EQ(bad_args.code, TFWRAP_BAD_INPUT);
  EXPECT_NE(bad_args.output.find("arguments: flat buffer: invalid punctuation"), std::string::npos)
      << bad_args.output;

  const Call bad_item = Call::run(TFWRAP_UNSAFE_TARGET_FEATURE_SPECIALIZE, empty, u32le(1) + ident(9, "a"));
  EXPECT_EQ(bad_item.code, TFWRAP_BAD_INPUT);
  EXPECT_NE(bad_item.output.find("item: flat buffer: span id 9"), std::string::npos) << bad_item.output;

  const Call unknown = Call::run(7, empty, empty);
  EXPECT_EQ(unknown.code, TFWRAP_UNKNOWN_MACRO);
  EXPECT_EQ(unknown.output, "unknown macro 7");

  EXPECT_EQ(tfwrap_expand(0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
            TFWRAP_EXCEPTION);
}

/// `args` and `item` lexed and expanded through the fake shim; the output as
/// the shim reads it.
struct Expanded {
  testing::Source src;
  TokenStream args;
  TokenStream item;
  fuzz::FakeShim::Call call;
  std::uint32_t group_count = 0;

  Expanded(std::string_view args_text, std::string_view item_text)
      : args(src.lex(args_text)), item(src.lex(item_text)) {
    fuzz::FakeShim shim(span_count());
    call = shim.expand(TFWRAP_UNSAFE_TARGET_FEATURE, args, item);
    group_count = shim.group_count();
  }
  [[nodiscard]] std::uint32_t span_count() { return static_cast<std::uint32_t>(src.map().size()); }
  [[nodiscard]] Result<TokenStream> output() {
    return fuzz::decode_output(call.output, {.span_count = span_count(), .literal_count = 0,
                                             .group_count = group_count});
  }
  [[nodiscard]] std::string text() const { return {call.output.begin(), call.output.end()}; }
};

TEST(FfiEntry, MissingArgumentsGiveACompileErrorAtTheCallSite) {
  Expanded e("", "fn f() {}");
  ASSERT_EQ(e.call.code, TFWRAP_OK) << e.text();
  auto out = e.output();
  ASSERT_TRUE(out.ok()) << out.error().message;
  const auto tokens = out->flat();
  ASSERT_EQ(tokens.size(), 9u);
  EXPECT_TRUE(tokens[2].is_keyword("core"));
  EXPECT_TRUE(tokens[5].is_keyword("compile_error"));
  EXPECT_EQ(tokens[8].text, "\"unexpected end of input, expected string literal\"");
  for (const Token& tok : tokens) EXPECT_EQ(span_index(tok.span), 0u);
}

// Through the real expansion: the body that the rewriting copies comes back
// as one record naming its origin, without its content (the group inside it
// included); the groups it builds come with theirs.
TEST(FfiEntry, CopiedGroupsKeepTheirOrigins) {
  // The shim numbers `()` 0 and the body 1 as it sends the item.
  Expanded e(R"("avx2")", "fn f() { (x) }");
  ASSERT_EQ(e.call.code, TFWRAP_OK) << e.text();
  auto out = e.output();
  ASSERT_TRUE(out.ok()) << out.error().message;
  std::vector<std::uint32_t> originals;
  for (const Token& t : out->flat()) {
    if (t.is_group() && t.origin != kNoOrigin) originals.push_back(t.origin);
    if (t.is_keyword("x")) ADD_FAILURE() << "the body's content was written out";
  }
  EXPECT_EQ(originals, std::vector<std::uint32_t>{1}) << "only the original body, once";
  // Records after the tag `g`: just the origin.
  EXPECT_NE(e.text().find(std::string("g") + u32le(1)), std::string::npos);
}

// `::core::compile_error! { "..." }` at a user's token: the leading `::`
// resolves at the call site (in edition 2015 it would name the crate root
// otherwise) and points at the token, like the rest of the path; the group
// and the message point at the error's last span.
TEST(FfiEntry, CompileErrorsResolveTheirLeadingColonsAtTheCallSite) {
  Expanded e("avx2", "fn f() {}");
  ASSERT_EQ(e.call.code, TFWRAP_OK) << e.text();
  auto out = e.output();
  ASSERT_TRUE(out.ok()) << out.error().message;
  const auto tokens = out->flat();
  ASSERT_EQ(tokens.size(), 9u);
  EXPECT_EQ(tokens[8].text, "\"expected string literal\"");
  const auto at = static_cast<std::uint32_t>(e.args.flat()[0].span);
  const std::uint32_t want[] = {at | kSpanAtCallSite, at | kSpanAtCallSite, at, at, at, at, at, at, at};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint32_t>(tokens[i].span), want[i]) << "token " << i;
  }
  EXPECT_EQ(tokens[7].close_span, SpanId{at});
  EXPECT_EQ(tokens[7].entire_span, SpanId{at});
}

}  // namespace
}  // namespace tfwrap
