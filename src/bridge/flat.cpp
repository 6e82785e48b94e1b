#include "bridge/flat.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

#include "syntax/utf8.hpp"

namespace tfwrap::flat {

namespace {

// The smallest record (a punct: tag, char, span) bounds how many records a
// buffer can hold, so a forged count cannot make the decoder reserve memory
// the bytes do not back.
constexpr std::size_t kMinRecordBytes = 6;

// Messages are joined from pieces in one out-of-line place, which keeps the
// many error paths small.
Error fail(std::initializer_list<std::string_view> pieces) {
  std::string message = "flat buffer: ";
  for (std::string_view piece : pieces) message += piece;
  return Error::at(kBridgeCallSite, std::move(message));
}

std::string num(std::size_t n) { return std::to_string(n); }

bool valid_origin(std::uint32_t origin, std::uint32_t count) {
  return origin == kNoOrigin || origin < count;
}

// A span id names an entry of the span table and one of the resolutions the
// shim knows: as the span itself, or at the call site located at it.
bool valid_span(std::uint32_t id, Limits limits) {
  const std::uint32_t resolution = id & ~kSpanIndexBits;
  return (resolution == 0 || resolution == kSpanAtCallSite) &&
         span_index(SpanId{id}) < limits.span_count;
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
    out = static_cast<std::uint32_t>(bytes_[pos_]) |
          static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8 |
          static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16 |
          static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24;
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

// Decodes one record into `tok`, and a group's byte length into `bytes`; the
// group stack is checked by the caller.
class RecordDecoder {
 public:
  RecordDecoder(Reader& in, Limits limits) : in_(in), limits_(limits) {}

  Status record(Token& tok, std::uint32_t& bytes) {
    const std::size_t at = in_.offset();
    std::uint8_t tag = 0;
    if (!in_.byte(tag)) return truncated(at);
    switch (static_cast<Tag>(tag)) {
      case Tag::Ident:
      case Tag::RawIdent:
        tok.kind = TokenKind::Ident;
        tok.raw = static_cast<Tag>(tag) == Tag::RawIdent;
        TFW_CHECK(span(tok.span, at));
        return text(tok.text, at);
      case Tag::PunctAlone:
      case Tag::PunctJoint: {
        tok.kind = TokenKind::Punct;
        tok.spacing = static_cast<Tag>(tag) == Tag::PunctJoint ? Spacing::Joint : Spacing::Alone;
        std::uint8_t c = 0;
        if (!in_.byte(c)) return truncated(at);
        tok.punct = static_cast<char>(c);
        if (!is_punct_char(tok.punct)) {
          return fail({"invalid punctuation byte ", num(c), " at offset ", num(at)});
        }
        return span(tok.span, at);
      }
      case Tag::Literal:
        tok.kind = TokenKind::Literal;
        TFW_CHECK(span(tok.span, at));
        if (!in_.u32(tok.origin)) return truncated(at);
        if (!valid_origin(tok.origin, limits_.literal_count)) {
          return fail({"literal origin ", num(tok.origin), " out of range at offset ", num(at)});
        }
        return text(tok.text, at);
      case Tag::Paren:
      case Tag::Bracket:
      case Tag::Brace:
      case Tag::NoDelim:
        tok.kind = TokenKind::Group;
        tok.delimiter = delimiter_of(static_cast<Tag>(tag));
        TFW_CHECK(span(tok.span, at));
        TFW_CHECK(span(tok.close_span, at));
        TFW_CHECK(span(tok.entire_span, at));
        if (!in_.u32(tok.origin) || !in_.u32(tok.size) || !in_.u32(bytes)) return truncated(at);
        if (!valid_origin(tok.origin, limits_.group_count)) {
          return fail({"group origin ", num(tok.origin), " out of range at offset ", num(at)});
        }
        return ok_status();
    }
    return fail({"unknown record tag ", num(tag), " at offset ", num(at)});
  }

 private:
  static Delimiter delimiter_of(Tag tag) {
    switch (tag) {
      case Tag::Paren: return Delimiter::Parenthesis;
      case Tag::Bracket: return Delimiter::Bracket;
      case Tag::Brace: return Delimiter::Brace;
      default: return Delimiter::None;
    }
  }

  Status span(SpanId& out, std::size_t at) {
    std::uint32_t id = 0;
    if (!in_.u32(id)) return truncated(at);
    if (!valid_span(id, limits_)) {
      return fail({"span id ", num(id), " out of range at offset ", num(at)});
    }
    out = SpanId{id};
    return ok_status();
  }

  Status text(std::string_view& out, std::size_t at) {
    std::uint32_t len = 0;
    if (!in_.u32(len) || !in_.text(len, out)) return truncated(at);
    if (out.empty()) return fail({"empty text at offset ", num(at)});
    if (!is_utf8(out)) return fail({"text is not UTF-8 at offset ", num(at)});
    return ok_status();
  }

  static Error truncated(std::size_t at) {
    return fail({"truncated record at offset ", num(at)});
  }

  Reader& in_;
  Limits limits_;
};

class Writer {
 public:
  explicit Writer(std::size_t reserve) { out_.reserve(reserve); }
  void byte(std::uint8_t b) { out_.push_back(b); }
  void u32(std::uint32_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v >> 16));
    out_.push_back(static_cast<std::uint8_t>(v >> 24));
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  [[nodiscard]] std::size_t size() const { return out_.size(); }
  void patch_u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> take() && { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

Tag group_tag(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return Tag::Paren;
    case Delimiter::Bracket: return Tag::Bracket;
    case Delimiter::Brace: return Tag::Brace;
    case Delimiter::None: return Tag::NoDelim;
  }
  return Tag::NoDelim;
}

bool valid_delimiter(Delimiter d) {
  return d == Delimiter::Parenthesis || d == Delimiter::Bracket || d == Delimiter::Brace ||
         d == Delimiter::None;
}

}  // namespace

Result<TokenStream> decode(std::span<const std::uint8_t> bytes, Limits limits) {
  Reader in(bytes);
  std::uint32_t count = 0;
  if (!in.u32(count)) return fail({"missing record count"});
  if (count > in.remaining() / kMinRecordBytes) {
    return fail({"record count ", num(count), " exceeds the buffer"});
  }
  std::vector<Token> tokens;
  tokens.reserve(count);
  // The groups open at the current record: where their content ends, as an
  // exclusive record index and as a byte offset.
  struct Open {
    std::uint32_t end;
    std::size_t end_offset;
  };
  std::vector<Open> open;
  const auto close_groups = [&](std::uint32_t i) -> Status {
    for (; !open.empty() && open.back().end == i; open.pop_back()) {
      if (in.offset() != open.back().end_offset) {
        return fail({"group byte length does not match its content, ending at offset ",
                     num(in.offset())});
      }
    }
    return ok_status();
  };
  RecordDecoder records(in, limits);
  for (std::uint32_t i = 0; i < count; ++i) {
    TFW_CHECK(close_groups(i));
    Token tok;
    std::uint32_t bytes = 0;
    const std::size_t at = in.offset();
    TFW_CHECK(records.record(tok, bytes));
    if (tok.is_group()) {
      const std::uint32_t limit = open.empty() ? count : open.back().end;
      if (tok.size > limit - i - 1 || bytes > in.remaining()) {
        return fail({"group of ", num(tok.size), " records and ", num(bytes),
                     " bytes overruns its enclosing stream at offset ", num(at)});
      }
      open.push_back({i + 1 + tok.size, in.offset() + bytes});
    }
    tokens.push_back(tok);
  }
  TFW_CHECK(close_groups(count));
  if (in.remaining() != 0) {
    return fail({num(in.remaining()), " trailing bytes after the last record"});
  }
  return TokenStream(std::move(tokens));
}

Result<std::vector<std::uint8_t>> encode(const TokenStream& stream, Limits limits) {
  const auto flat = stream.flat();
  Writer out(4 + flat.size() * 12);
  out.u32(static_cast<std::uint32_t>(flat.size()));
  const auto span_ok = [&](SpanId id) { return valid_span(static_cast<std::uint32_t>(id), limits); };
  // The groups open at the current token: where their content ends, and
  // where their byte length goes.
  struct Open {
    std::size_t end;
    std::size_t bytes_at;
  };
  std::vector<Open> open;
  const auto close_groups = [&](std::size_t i) {
    for (; !open.empty() && open.back().end == i; open.pop_back()) {
      const std::size_t content = open.back().bytes_at + 4;
      out.patch_u32(open.back().bytes_at, static_cast<std::uint32_t>(out.size() - content));
    }
  };
  for (std::size_t i = 0; i < flat.size(); ++i) {
    close_groups(i);
    const Token& tok = flat[i];
    switch (tok.kind) {
      case TokenKind::Ident:
        if (!span_ok(tok.span)) return fail({"span id out of range in output token ", num(i)});
        if (tok.text.empty() || !is_utf8(tok.text)) return fail({"invalid identifier text in output token ", num(i)});
        out.byte(static_cast<std::uint8_t>(tok.raw ? Tag::RawIdent : Tag::Ident));
        out.u32(static_cast<std::uint32_t>(tok.span));
        out.text(tok.text);
        break;
      case TokenKind::Punct:
        if (!span_ok(tok.span)) return fail({"span id out of range in output token ", num(i)});
        if (!is_punct_char(tok.punct)) return fail({"invalid punctuation in output token ", num(i)});
        out.byte(static_cast<std::uint8_t>(tok.spacing == Spacing::Joint ? Tag::PunctJoint
                                                                         : Tag::PunctAlone));
        out.byte(static_cast<std::uint8_t>(tok.punct));
        out.u32(static_cast<std::uint32_t>(tok.span));
        break;
      case TokenKind::Literal:
        if (!span_ok(tok.span)) return fail({"span id out of range in output token ", num(i)});
        if (!valid_origin(tok.origin, limits.literal_count)) {
          return fail({"literal origin out of range in output token ", num(i)});
        }
        if (tok.text.empty() || !is_utf8(tok.text)) return fail({"invalid literal text in output token ", num(i)});
        out.byte(static_cast<std::uint8_t>(Tag::Literal));
        out.u32(static_cast<std::uint32_t>(tok.span));
        out.u32(tok.origin);
        out.text(tok.text);
        break;
      case TokenKind::Group: {
        if (!span_ok(tok.span) || !span_ok(tok.close_span) || !span_ok(tok.entire_span)) {
          return fail({"span id out of range in output token ", num(i)});
        }
        if (!valid_delimiter(tok.delimiter)) return fail({"invalid delimiter in output token ", num(i)});
        if (!valid_origin(tok.origin, limits.group_count)) {
          return fail({"group origin out of range in output token ", num(i)});
        }
        const std::size_t limit = open.empty() ? flat.size() : open.back().end;
        if (tok.size > limit - i - 1) return fail({"group overruns its stream in output token ", num(i)});
        out.byte(static_cast<std::uint8_t>(group_tag(tok.delimiter)));
        out.u32(static_cast<std::uint32_t>(tok.span));
        out.u32(static_cast<std::uint32_t>(tok.close_span));
        out.u32(static_cast<std::uint32_t>(tok.entire_span));
        out.u32(tok.origin);
        out.u32(tok.size);
        open.push_back({i + 1 + tok.size, out.size()});
        out.u32(0);  // the byte length, patched when the content ends
        break;
      }
      default:
        return fail({"invalid token kind in output token ", num(i)});
    }
  }
  close_groups(flat.size());
  return std::move(out).take();
}

}  // namespace tfwrap::flat
