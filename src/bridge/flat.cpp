#include "bridge/flat.hpp"

#include <bit>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "syntax/group_source.hpp"
#include "syntax/utf8.hpp"
#include "syntax/walk.hpp"

namespace tfwrap::flat {

namespace {

// The smallest record (a punct: tag, char, span) bounds how many records a
// buffer can hold, so a forged count cannot make the decoder reserve memory
// the bytes do not back.
constexpr std::size_t kMinRecordBytes = 6;

// Messages are joined from pieces in one out-of-line place, which keeps the
// many error paths small.
Error fail(std::initializer_list<std::string_view> pieces) {
  Error error = Error::at(kBridgeCallSite, "flat buffer: ");
  for (std::string_view piece : pieces) error.message += piece;
  return error;
}

std::string num(std::size_t n) { return std::to_string(n); }

bool valid_origin(std::uint32_t origin, std::uint32_t count) {
  return origin == kNoOrigin || origin < count;
}

// A span id names an entry of the span table and one of the resolutions the
// shim knows: as the span itself, or at the call or mixed site located at it.
bool valid_span(std::uint32_t id, TableSizes sizes) {
  return known_resolution(SpanId{id}) && span_index(SpanId{id}) < sizes.span_count;
}

// A little-endian u32 from `at`: one load on little-endian hosts.
std::uint32_t load_u32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, at, 4);
  } else {
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  }
  return v;
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] std::size_t offset() const { return pos_; }
  [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }

  bool byte(std::uint8_t& out) {
    if (remaining() < 1) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& out) {
    if (remaining() < 4) return false;
    out = load_u32(bytes_.data() + pos_);
    pos_ += 4;
    return true;
  }
  bool text(std::uint32_t len, std::string_view& out) {
    if (remaining() < len) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The delimiter of a lazy group record's tag, or nullopt for any other tag.
std::optional<Delimiter> lazy_delimiter(Tag tag) {
  switch (tag) {
    case Tag::LazyParen: return Delimiter::Parenthesis;
    case Tag::LazyBracket: return Delimiter::Bracket;
    case Tag::LazyBrace: return Delimiter::Brace;
    case Tag::LazyNoDelim: return Delimiter::None;
    default: return std::nullopt;
  }
}

// What makes an input record malformed.
enum class Problem : std::uint8_t {
  Truncated,
  UnknownTag,
  BadSpan,
  BadIdentOrigin,
  BadLiteralOrigin,
  BadGroupOrigin,
  BadPunct,
  EmptyText,
  NotUtf8,
};

// Decodes input records one after the other. Every step answers whether the
// record is still well-formed; the first that is not keeps the reason as a
// plain value, and `record` returns false. The message is made only then,
// by `error`. No step calls out of line, so reading a record is a few bounds
// checks, loads and stores.
class RecordDecoder {
 public:
  RecordDecoder(Reader in, TableSizes sizes) : in_(in), sizes_(sizes) {}

  [[nodiscard]] std::size_t remaining() const { return in_.remaining(); }

  bool record(Token& out) {
    at_ = in_.offset();
    // Filled here and copied out at the end: stores into a token of the
    // caller's vector could, for all the compiler knows, change the reader.
    Token tok;
    std::uint8_t tag = 0;
    if (!in_.byte(tag)) return failed(Problem::Truncated);
    switch (static_cast<Tag>(tag)) {
      case Tag::Ident:
      case Tag::RawIdent:
        tok.kind = TokenKind::Ident;
        tok.raw = static_cast<Tag>(tag) == Tag::RawIdent;
        if (!span(tok.span) || !text(tok.text)) return false;
        // The shim writes an identifier as the compiler prints it, so a raw
        // one arrives as `r#name`; no plain identifier holds a `#`.
        if (!tok.raw && tok.text.size() > 2 && tok.text.starts_with("r#")) {
          tok.raw = true;
          tok.text.remove_prefix(2);
        }
        break;
      case Tag::OriginalIdent:
        // Its text is kept as the compiler printed it; it is never raw.
        tok.kind = TokenKind::Ident;
        if (!span(tok.span)) return false;
        if (!in_.u32(tok.origin)) return failed(Problem::Truncated);
        if (tok.origin == kNoOrigin || tok.origin >= sizes_.ident_count) {
          return failed(Problem::BadIdentOrigin, tok.origin);
        }
        if (!text(tok.text)) return false;
        break;
      case Tag::PunctAlone:
      case Tag::PunctJoint: {
        tok.kind = TokenKind::Punct;
        tok.spacing = static_cast<Tag>(tag) == Tag::PunctJoint ? Spacing::Joint : Spacing::Alone;
        std::uint8_t c = 0;
        if (!in_.byte(c)) return failed(Problem::Truncated);
        tok.punct = static_cast<char>(c);
        if (!is_punct_char(tok.punct)) return failed(Problem::BadPunct, c);
        if (!span(tok.span)) return false;
        break;
      }
      case Tag::Literal:
        tok.kind = TokenKind::Literal;
        if (!span(tok.span)) return false;
        if (!in_.u32(tok.origin)) return failed(Problem::Truncated);
        if (!valid_origin(tok.origin, sizes_.literal_count)) {
          return failed(Problem::BadLiteralOrigin, tok.origin);
        }
        if (!text(tok.text)) return false;
        break;
      case Tag::LazyParen:
      case Tag::LazyBracket:
      case Tag::LazyBrace:
      case Tag::LazyNoDelim:
        // The content is not sent: the core asks for it by the origin, so a
        // group needs one.
        tok.kind = TokenKind::Group;
        tok.delimiter = *lazy_delimiter(static_cast<Tag>(tag));
        tok.lazy = true;
        if (!span(tok.span) || !span(tok.close_span) || !span(tok.entire_span)) return false;
        if (!in_.u32(tok.origin)) return failed(Problem::Truncated);
        if (tok.origin >= sizes_.group_count) return failed(Problem::BadGroupOrigin, tok.origin);
        break;
      case Tag::Paren:  // output only
      case Tag::Bracket:
      case Tag::Brace:
      case Tag::NoDelim:
      case Tag::Original:
      default:
        return failed(Problem::UnknownTag, tag);
    }
    out = tok;
    return true;
  }

  /// Why the last `record` returned false.
  [[nodiscard]] Error error() const;

 private:
  bool span(SpanId& out) {
    std::uint32_t id = 0;
    if (!in_.u32(id)) return failed(Problem::Truncated);
    if (!valid_span(id, sizes_)) return failed(Problem::BadSpan, id);
    out = SpanId{id};
    return true;
  }

  bool text(std::string_view& out) {
    std::uint32_t len = 0;
    if (!in_.u32(len) || !in_.text(len, out)) return failed(Problem::Truncated);
    if (out.empty()) return failed(Problem::EmptyText);
    if (!is_utf8(out)) return failed(Problem::NotUtf8);
    return true;
  }

  bool failed(Problem problem, std::uint32_t value = 0) {
    problem_ = problem;
    value_ = value;
    return false;
  }

  Reader in_;
  TableSizes sizes_;
  std::size_t at_ = 0;  // where the record being read starts
  Problem problem_ = Problem::Truncated;
  std::uint32_t value_ = 0;  // the tag, span id, origin or byte at fault
};

Error RecordDecoder::error() const {
  const std::string at = num(at_);
  const std::string n = num(value_);
  switch (problem_) {
    case Problem::Truncated: return fail({"truncated record at offset ", at});
    case Problem::UnknownTag: return fail({"unknown record tag ", n, " at offset ", at});
    case Problem::BadSpan: return fail({"span id ", n, " out of range at offset ", at});
    case Problem::BadIdentOrigin:
      return fail({"identifier origin ", n, " out of range at offset ", at});
    case Problem::BadLiteralOrigin:
      return fail({"literal origin ", n, " out of range at offset ", at});
    case Problem::BadGroupOrigin: return fail({"group origin ", n, " out of range at offset ", at});
    case Problem::BadPunct: return fail({"invalid punctuation byte ", n, " at offset ", at});
    case Problem::EmptyText: return fail({"empty text at offset ", at});
    case Problem::NotUtf8: return fail({"text is not UTF-8 at offset ", at});
  }
  return fail({"malformed record at offset ", at});
}

// A little-endian u32 at `at`: one store on little-endian hosts.
void store_u32(std::uint8_t* at, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &v, 4);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// Appends records into a buffer grown ahead of them: `record` makes room for
// a whole record and hands out a cursor over it, which the calls that follow
// fill in. The cursor is a plain pointer, so filling a record is a few
// stores. The buffer is cut to what was written at the end.
class Writer {
 public:
  class Record {
   public:
    Record(std::uint8_t* at, [[maybe_unused]] std::uint8_t* end) : at_(at) {
#ifndef NDEBUG
      end_ = end;
#endif
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { assert(at_ == end_ && "the record was filled in"); }

    Record& byte(std::uint8_t b) {
      *at_++ = b;
      return *this;
    }
    Record& u32(std::uint32_t v) {
      store_u32(at_, v);
      at_ += 4;
      return *this;
    }
    Record& text(std::string_view s) {
      u32(static_cast<std::uint32_t>(s.size()));
      std::memcpy(at_, s.data(), s.size());
      at_ += s.size();
      return *this;
    }

   private:
    std::uint8_t* at_;
#ifndef NDEBUG
    std::uint8_t* end_;
#endif
  };

  explicit Writer(std::size_t expected) : out_(expected) {}
  Record record(std::size_t size) {
    if (pos_ + size > out_.size()) {
      out_.resize(pos_ + size > 2 * out_.size() ? pos_ + size : 2 * out_.size());
    }
    std::uint8_t* at = out_.data() + pos_;
    pos_ += size;
    return Record(at, at + size);
  }
  std::vector<std::uint8_t> take() && {
    out_.resize(pos_);
    return std::move(out_);
  }

 private:
  std::vector<std::uint8_t> out_;
  std::size_t pos_ = 0;  // where the next record starts
};

// A new group's output tag is its opening character (`_` for none).
static_assert(static_cast<char>(Tag::Paren) == open_char(Delimiter::Parenthesis) &&
              static_cast<char>(Tag::Bracket) == open_char(Delimiter::Bracket) &&
              static_cast<char>(Tag::Brace) == open_char(Delimiter::Brace));

Tag output_group_tag(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return Tag::Paren;
    case Delimiter::Bracket: return Tag::Bracket;
    case Delimiter::Brace: return Tag::Brace;
    case Delimiter::None: break;
  }
  return Tag::NoDelim;
}

bool valid_delimiter(Delimiter d) {
  return d == Delimiter::Parenthesis || d == Delimiter::Bracket || d == Delimiter::Brace ||
         d == Delimiter::None;
}

}  // namespace

Result<TokenStream> decode(std::span<const std::uint8_t> bytes, TableSizes sizes,
                           GroupSource* source) {
  Reader in(bytes);
  std::uint32_t count = 0;
  if (!in.u32(count)) return fail({"missing record count"});
  if (count > in.remaining() / kMinRecordBytes) {
    return fail({"record count ", num(count), " exceeds the buffer"});
  }
  // One level: every group is a lazy record without content, so each record
  // is one top-level tree.
  std::vector<Token> tokens(count);
  RecordDecoder records(in, sizes);
  for (Token& tok : tokens) {
    if (!records.record(tok)) return records.error();
  }
  if (records.remaining() != 0) {
    return fail({num(records.remaining()), " trailing bytes after the last record"});
  }
  return TokenStream(std::move(tokens), source);
}

Result<Input> decode_input(std::span<const std::uint8_t> bytes, TableSizes before,
                           GroupSource* source) {
  Reader in(bytes);
  TableSizes sizes;
  if (!in.u32(sizes.span_count) || !in.u32(sizes.literal_count) ||
      !in.u32(sizes.group_count) || !in.u32(sizes.ident_count)) {
    return fail({"missing table sizes"});
  }
  if (sizes.span_count < before.span_count || sizes.literal_count < before.literal_count ||
      sizes.group_count < before.group_count || sizes.ident_count < before.ident_count) {
    return fail({"table sizes shrank"});
  }
  if (sizes.span_count > kSpanIndexBits + 1) {
    return fail({"span table of ", num(sizes.span_count), " spans is too large"});
  }
  TFW_TRY(stream, decode(bytes.subspan(in.offset()), sizes, source));
  // The shim numbers groups in the order it sends them, so a lazy group is
  // one this buffer added. An older origin could name the very group whose
  // content this is, and fetching it would never end.
  for (const Token& tok : stream.flat()) {
    if (tok.lazy && tok.origin < before.group_count) {
      return fail({"lazy group origin ", num(tok.origin), " names a group sent before"});
    }
  }
  return Input{sizes, std::move(stream)};
}

namespace {

/// Writes the output as the walk reaches each token: a leaf at once, a group
/// with an origin as its `g` record (its content skipped), a new group after
/// its content, with the count of trees kept per open level.
class OutputEncoder {
 public:
  OutputEncoder(std::span<const Token> flat, TableSizes sizes)
      : flat_(flat), sizes_(sizes), out_(flat.size() * 12) {
    trees_.reserve(16);  // groups nest a few levels deep
    trees_.push_back(0);
  }

  WalkStep token(const Token& tok) {
    ++trees_.back();
    switch (tok.kind) {
      case TokenKind::Ident:
        if (!span_ok(tok.span)) return failed(tok, "span id out of range");
        if (tok.text.empty() || !is_utf8(tok.text)) return failed(tok, "invalid identifier text");
        if (tok.origin != kNoOrigin) {
          // The compiler's own identifier, re-emitted by the shim as it came.
          if (tok.origin >= sizes_.ident_count || tok.raw) {
            return failed(tok, "identifier origin out of range, or on a raw identifier");
          }
          out_.record(13 + tok.text.size())
              .byte(static_cast<std::uint8_t>(Tag::OriginalIdent))
              .u32(static_cast<std::uint32_t>(tok.span))
              .u32(tok.origin)
              .text(tok.text);
          return WalkStep::Continue;
        }
        out_.record(9 + tok.text.size())
            .byte(static_cast<std::uint8_t>(tok.raw ? Tag::RawIdent : Tag::Ident))
            .u32(static_cast<std::uint32_t>(tok.span))
            .text(tok.text);
        return WalkStep::Continue;
      case TokenKind::Punct:
        if (!span_ok(tok.span)) return failed(tok, "span id out of range");
        if (!is_punct_char(tok.punct)) return failed(tok, "invalid punctuation");
        out_.record(6)
            .byte(static_cast<std::uint8_t>(tok.spacing == Spacing::Joint ? Tag::PunctJoint
                                                                          : Tag::PunctAlone))
            .byte(static_cast<std::uint8_t>(tok.punct))
            .u32(static_cast<std::uint32_t>(tok.span));
        return WalkStep::Continue;
      case TokenKind::Literal:
        if (!span_ok(tok.span)) return failed(tok, "span id out of range");
        if (!valid_origin(tok.origin, sizes_.literal_count)) {
          return failed(tok, "literal origin out of range");
        }
        if (tok.text.empty() || !is_utf8(tok.text)) return failed(tok, "invalid literal text");
        out_.record(13 + tok.text.size())
            .byte(static_cast<std::uint8_t>(Tag::Literal))
            .u32(static_cast<std::uint32_t>(tok.span))
            .u32(tok.origin)
            .text(tok.text);
        return WalkStep::Continue;
      case TokenKind::Group:
        break;
    }
    return failed(tok, "invalid token kind");
  }

  /// `level` is the content of the enclosing group (or the whole stream):
  /// the group must end within it.
  WalkStep open(const Token& tok, std::span<const Token> level) {
    if (!span_ok(tok.span) || !span_ok(tok.close_span) || !span_ok(tok.entire_span)) {
      return failed(tok, "span id out of range");
    }
    if (!valid_delimiter(tok.delimiter)) return failed(tok, "invalid delimiter");
    if (!valid_origin(tok.origin, sizes_.group_count)) {
      return failed(tok, "group origin out of range");
    }
    // A lazy group's content is the shim's: only the shim can re-emit it.
    if (tok.lazy && (tok.origin == kNoOrigin || tok.size != 0)) {
      return failed(tok, "lazy group without origin or with content");
    }
    const auto after_head = static_cast<std::size_t>(level.data() + level.size() - &tok) - 1;
    if (tok.size > after_head) return failed(tok, "group overruns its stream");
    ++trees_.back();
    if (tok.origin != kNoOrigin) {
      // The shim re-emits its own group: the content is not written.
      out_.record(5).byte(static_cast<std::uint8_t>(Tag::Original)).u32(tok.origin);
      return WalkStep::SkipContent;
    }
    trees_.push_back(0);
    return WalkStep::Continue;
  }

  void close(const Token& tok) {
    if (tok.origin != kNoOrigin) return;
    out_.record(9)
        .byte(static_cast<std::uint8_t>(output_group_tag(tok.delimiter)))
        .u32(static_cast<std::uint32_t>(tok.entire_span))
        .u32(trees_.back());
    trees_.pop_back();
  }

  Result<std::vector<std::uint8_t>> finish(WalkStep walked) && {
    if (walked == WalkStep::Stop) return std::move(*error_);
    return std::move(out_).take();
  }

 private:
  [[nodiscard]] bool span_ok(SpanId id) const {
    return valid_span(static_cast<std::uint32_t>(id), sizes_);
  }

  // Out of line and cold: the checks above stay a test and a branch each.
  [[gnu::cold, gnu::noinline]] WalkStep failed(const Token& tok, std::string_view what) {
    error_ = fail({what, " in output token ", num(static_cast<std::size_t>(&tok - flat_.data()))});
    return WalkStep::Stop;
  }

  std::span<const Token> flat_;
  TableSizes sizes_;
  Writer out_;
  std::vector<std::uint32_t> trees_;  // per open level, its trees written so far
  std::optional<Error> error_;
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_output(const TokenStream& stream, TableSizes sizes) {
  OutputEncoder encoder(stream.flat(), sizes);
  const WalkStep walked = walk(stream.flat(), encoder);
  return std::move(encoder).finish(walked);
}

}  // namespace tfwrap::flat
