/*
 * Writes one level of a token stream as tagged byte records and rebuilds a token stream from a
 * buffer of output records. The two directions differ in shape: the writer gives a group as a lone
 * head with its origin, without content, while the reader expects a group's content first and its
 * head after it. Reading goes through one cursor that checks lengths and table bounds, and the
 * first bad record ends decoding with an error that carries its offset.
 */
#include "test_codec.hpp"

#include <string>
#include <string_view>

#include "syntax/token.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap::fuzz {

namespace {

// Low byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01, which
// `OutputReader::u32` puts together again.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, flat::Tag tag) {
  out.push_back(static_cast<std::uint8_t>(tag));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

flat::Tag lazy_tag(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return flat::Tag::LazyParen;
    case Delimiter::Bracket: return flat::Tag::LazyBracket;
    case Delimiter::Brace: return flat::Tag::LazyBrace;
    case Delimiter::None: break;
  }
  return flat::Tag::LazyNoDelim;
}

// `at` is the offset of the record's tag byte, taken before the record was read, so the message
// points at its start and not at the field that failed.
Error failed(std::string message, std::size_t at) {
  return Error::at(kBridgeCallSite,
                   "output buffer: " + message + " at offset " + std::to_string(at));
}

// Reads the output's records front to back; every read checks the length.
class OutputReader {
 public:
  OutputReader(std::span<const std::uint8_t> bytes, flat::TableSizes sizes)
      : bytes_(bytes), sizes_(sizes) {}

  [[nodiscard]] bool done() const { return pos_ == bytes_.size(); }
  [[nodiscard]] std::size_t offset() const { return pos_; }

  bool byte(std::uint8_t& out) {
    // `pos_` never passes the end, so this subtraction cannot wrap; `pos_ + n` compared with the
    // size could, for a huge length.
    if (bytes_.size() - pos_ < 1) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& out) {
    if (bytes_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  // The id must have a known resolution and an index inside the span table. On a rejected id the
  // four bytes are already consumed, so the caller has to stop.
  bool span(SpanId& out) {
    std::uint32_t id = 0;
    if (!u32(id)) return false;
    out = SpanId{id};
    return known_resolution(out) && span_index(out) < sizes_.span_count;
  }
  // Hands out a view into the buffer, not a copy, so the bytes must outlive it. Empty text and
  // text that is not UTF-8 are refused.
  bool text(std::string_view& out) {
    std::uint32_t len = 0;
    if (!u32(len) || bytes_.size() - pos_ < len || len == 0) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
    pos_ += len;
    return is_utf8(out);
  }
  [[nodiscard]] flat::TableSizes sizes() const { return sizes_; }

 private:
  std::span<const std::uint8_t> bytes_;
  flat::TableSizes sizes_;
  std::size_t pos_ = 0;
};

// One leaf record or re-emitted group after its tag; false when it is
// truncated or names something outside the tables.
bool leaf(OutputReader& in, flat::Tag tag, Token& tok) {
  const flat::TableSizes sizes = in.sizes();
  switch (tag) {
    case flat::Tag::Ident:
    case flat::Tag::RawIdent:
      tok.kind = TokenKind::Ident;
      tok.raw = tag == flat::Tag::RawIdent;
      return in.span(tok.span) && in.text(tok.text);
    case flat::Tag::OriginalIdent:
      tok.kind = TokenKind::Ident;
      // The `&&` chain is also the read order: span, origin, text. Swapping operands would change
      // the format.
      return in.span(tok.span) && in.u32(tok.origin) && tok.origin < sizes.ident_count &&
             in.text(tok.text);
    case flat::Tag::PunctAlone:
    case flat::Tag::PunctJoint: {
      tok.kind = TokenKind::Punct;
      tok.spacing = tag == flat::Tag::PunctJoint ? Spacing::Joint : Spacing::Alone;
      std::uint8_t c = 0;
      if (!in.byte(c)) return false;
      tok.punct = static_cast<char>(c);
      return is_punct_char(tok.punct) && in.span(tok.span);
    }
    case flat::Tag::Literal:
      // Unlike an identifier with an origin, a literal has one tag for both cases, so `kNoOrigin`
      // is accepted here besides a valid table index.
      tok.kind = TokenKind::Literal;
      return in.span(tok.span) && in.u32(tok.origin) &&
             (tok.origin == kNoOrigin || tok.origin < sizes.literal_count) && in.text(tok.text);
    // A re-emitted input group is just its index in the group table; `lazy` marks that its content
    // is not in the entry.
    case flat::Tag::Original:
      tok.kind = TokenKind::Group;
      tok.lazy = true;
      return in.u32(tok.origin) && tok.origin < sizes.group_count;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::uint8_t> stream_buffer(const TokenStream& level) {
  std::vector<std::uint8_t> out;
  put_u32(out, static_cast<std::uint32_t>(level.tree_count()));
  const auto flat = level.flat();
  for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
    const Token& tok = *it;
    switch (tok.kind) {
      case TokenKind::Ident:
        // Origin is tested before `raw`, so an identifier with an origin is written without its
        // raw flag.
        if (tok.origin != kNoOrigin) {
          put_tag(out, flat::Tag::OriginalIdent);
          put_u32(out, static_cast<std::uint32_t>(tok.span));
          put_u32(out, tok.origin);
        } else {
          put_tag(out, tok.raw ? flat::Tag::RawIdent : flat::Tag::Ident);
          put_u32(out, static_cast<std::uint32_t>(tok.span));
        }
        put_text(out, tok.text);
        break;
      case TokenKind::Punct:
        put_tag(out, tok.spacing == Spacing::Joint ? flat::Tag::PunctJoint : flat::Tag::PunctAlone);
        out.push_back(static_cast<std::uint8_t>(tok.punct));
        put_u32(out, static_cast<std::uint32_t>(tok.span));
        break;
      case TokenKind::Literal:
        put_tag(out, flat::Tag::Literal);
        put_u32(out, static_cast<std::uint32_t>(tok.span));
        put_u32(out, tok.origin);
        put_text(out, tok.text);
        break;
      case TokenKind::Group:
        put_tag(out, lazy_tag(tok.delimiter));
        put_u32(out, static_cast<std::uint32_t>(tok.span));
        put_u32(out, static_cast<std::uint32_t>(tok.close_span));
        put_u32(out, static_cast<std::uint32_t>(tok.entire_span));
        put_u32(out, tok.origin);
        break;
    }
  }
  return out;
}

// The four table sizes come first, 16 bytes in this fixed order, then the tree count and records
// of `stream_buffer`.
std::vector<std::uint8_t> input_buffer(const TokenStream& level, flat::TableSizes sizes) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t n : {sizes.span_count, sizes.literal_count, sizes.group_count,
                          sizes.ident_count}) {
    put_u32(out, n);
  }
  const std::vector<std::uint8_t> records = stream_buffer(level);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// Works as a stack machine. Leaves a and b push [a] and [b]; a group record with count 2 replaces
// them with [G, a, b]. Whatever is left at the end becomes the top level in order, and an empty
// buffer gives an empty stream.
Result<TokenStream> decode_output(std::span<const std::uint8_t> bytes, flat::TableSizes sizes) {
  // Each finished tree is a run of flat entries; a group record takes the
  // last `count` runs as its content.
  std::vector<std::vector<Token>> trees;
  OutputReader in(bytes, sizes);
  while (!in.done()) {
    const std::size_t at = in.offset();
    std::uint8_t byte = 0;
    // The result can be ignored, since `done()` was false and so at least one byte is left.
    in.byte(byte);
    const auto tag = static_cast<flat::Tag>(byte);
    if (tag == flat::Tag::Paren || tag == flat::Tag::Bracket || tag == flat::Tag::Brace ||
        tag == flat::Tag::NoDelim) {
      Token head;
      head.kind = TokenKind::Group;
      head.delimiter = delimiter_of(static_cast<char>(byte));
      std::uint32_t count = 0;
      if (!in.span(head.span) || !in.u32(count)) return failed("bad group record", at);
      // Must come before `trees.end() - count`, which would otherwise point before the first tree.
      if (count > trees.size()) return failed("a group holds more trees than precede it", at);
      // The record carries a single span, so open, close and entire span all get it.
      head.close_span = head.entire_span = head.span;
      std::vector<Token> group{head};
      for (auto it = trees.end() - count; it != trees.end(); ++it) {
        group.insert(group.end(), it->begin(), it->end());
      }
      // Counts all flat entries below the head, not direct children: a group around [G, a, b] and
      // c has size 4. An empty group has size 0.
      group[0].size = static_cast<std::uint32_t>(group.size() - 1);
      trees.resize(trees.size() - count);
      trees.push_back(std::move(group));
      continue;
    }
    Token tok;
    if (!leaf(in, tag, tok)) return failed("bad record with tag " + std::to_string(byte), at);
    trees.push_back({tok});
  }
  std::vector<Token> flat;
  for (const auto& tree : trees) flat.insert(flat.end(), tree.begin(), tree.end());
  return TokenStream(std::move(flat));
}

}  // namespace tfwrap::fuzz
