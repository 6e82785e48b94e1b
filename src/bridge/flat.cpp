#include "bridge/flat.hpp"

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

bool is_lazy(Tag tag) {
  return tag == Tag::LazyParen || tag == Tag::LazyBracket || tag == Tag::LazyBrace ||
         tag == Tag::LazyNoDelim;
}

Delimiter group_delimiter(Tag tag) {
  switch (tag) {
    case Tag::Paren: case Tag::LazyParen: return Delimiter::Parenthesis;
    case Tag::Bracket: case Tag::LazyBracket: return Delimiter::Bracket;
    case Tag::Brace: case Tag::LazyBrace: return Delimiter::Brace;
    default: return Delimiter::None;
  }
}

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
        TFW_CHECK(text(tok.text, at));
        // The shim writes an identifier as the compiler prints it, so a raw
        // one arrives as `r#name`; no plain identifier holds a `#`.
        if (!tok.raw && tok.text.size() > 2 && tok.text.starts_with("r#")) {
          tok.raw = true;
          tok.text.remove_prefix(2);
        }
        return ok_status();
      case Tag::OriginalIdent:
        // Its text is kept as the compiler printed it; it is never raw.
        tok.kind = TokenKind::Ident;
        TFW_CHECK(span(tok.span, at));
        if (!in_.u32(tok.origin)) return truncated(at);
        if (tok.origin == kNoOrigin || tok.origin >= limits_.ident_count) {
          return fail({"identifier origin ", num(tok.origin), " out of range at offset ", num(at)});
        }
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
      case Tag::LazyParen:
      case Tag::LazyBracket:
      case Tag::LazyBrace:
      case Tag::LazyNoDelim:
        tok.kind = TokenKind::Group;
        tok.delimiter = group_delimiter(static_cast<Tag>(tag));
        tok.lazy = is_lazy(static_cast<Tag>(tag));
        TFW_CHECK(span(tok.span, at));
        TFW_CHECK(span(tok.close_span, at));
        TFW_CHECK(span(tok.entire_span, at));
        if (!in_.u32(tok.origin) || !in_.u32(tok.size) || !in_.u32(bytes)) return truncated(at);
        if (!valid_origin(tok.origin, limits_.group_count)) {
          return fail({"group origin ", num(tok.origin), " out of range at offset ", num(at)});
        }
        // The content of a lazy group is fetched by its origin, so it needs
        // one, and none of it follows.
        if (tok.lazy && (tok.origin == kNoOrigin || tok.size != 0 || bytes != 0)) {
          return fail({"lazy group without origin or with content at offset ", num(at)});
        }
        return ok_status();
      case Tag::Original:  // output only
        break;
    }
    return fail({"unknown record tag ", num(tag), " at offset ", num(at)});
  }

 private:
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

static_assert(static_cast<char>(Tag::Paren) == open_char(Delimiter::Parenthesis) &&
              static_cast<char>(Tag::Bracket) == open_char(Delimiter::Bracket) &&
              static_cast<char>(Tag::Brace) == open_char(Delimiter::Brace));

Tag group_tag(Delimiter d, bool lazy) {
  switch (d) {
    case Delimiter::Parenthesis: return lazy ? Tag::LazyParen : Tag::Paren;
    case Delimiter::Bracket: return lazy ? Tag::LazyBracket : Tag::Bracket;
    case Delimiter::Brace: return lazy ? Tag::LazyBrace : Tag::Brace;
    case Delimiter::None: break;
  }
  return lazy ? Tag::LazyNoDelim : Tag::NoDelim;
}

bool valid_delimiter(Delimiter d) {
  return d == Delimiter::Parenthesis || d == Delimiter::Bracket || d == Delimiter::Brace ||
         d == Delimiter::None;
}

}  // namespace

Result<TokenStream> decode(std::span<const std::uint8_t> bytes, Limits limits,
                           GroupSource* source) {
  Reader in(bytes);
  std::uint32_t count = 0;
  if (!in.u32(count)) return fail({"missing record count"});
  if (count > in.remaining() / kMinRecordBytes) {
    return fail({"record count ", num(count), " exceeds the buffer"});
  }
  std::vector<Token> tokens;
  tokens.reserve(count);
  // The groups open at the current record: where their content ends, as an
  // exclusive record index and as a byte offset. This is the one loop over
  // trees that cannot be a `walk`: the tokens are made here, record by
  // record, and each group's claimed size and byte length are checked
  // against what is read before any tree exists to walk.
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
  return TokenStream(std::move(tokens), source);
}

Result<Input> decode_input(std::span<const std::uint8_t> bytes, Limits before,
                           GroupSource* source) {
  Reader in(bytes);
  Limits limits;
  if (!in.u32(limits.span_count) || !in.u32(limits.literal_count) ||
      !in.u32(limits.group_count) || !in.u32(limits.ident_count)) {
    return fail({"missing table sizes"});
  }
  if (limits.span_count < before.span_count || limits.literal_count < before.literal_count ||
      limits.group_count < before.group_count || limits.ident_count < before.ident_count) {
    return fail({"table sizes shrank"});
  }
  if (limits.span_count > kSpanIndexBits + 1) {
    return fail({"span table of ", num(limits.span_count), " spans is too large"});
  }
  TFW_TRY(stream, decode(bytes.subspan(in.offset()), limits, source));
  // The shim numbers groups in the order it sends them, so a lazy group is
  // one this buffer added. An older origin could name the very group whose
  // content this is, and fetching it would never end.
  for (const Token& tok : stream.flat()) {
    if (tok.lazy && tok.origin < before.group_count) {
      return fail({"lazy group origin ", num(tok.origin), " names a group sent before"});
    }
  }
  return Input{limits, std::move(stream)};
}

namespace {

/// The two layouts: the stream buffer, groups before their content, and
/// the output buffer, groups after it (see `encode_output`).
enum class Layout : std::uint8_t { Stream, Output };

/// Writes each record as the walk reaches its token. In the stream layout a
/// group's byte length is known only at its end: a zero stands in for it
/// until `close` patches it. In the output layout a new group's record
/// follows its content, with the count of trees kept per open level.
class Encoder {
 public:
  Encoder(std::span<const Token> flat, Limits limits, Layout layout)
      : flat_(flat), limits_(limits), layout_(layout), out_(4 + flat.size() * 12) {
    if (layout_ == Layout::Stream) out_.u32(static_cast<std::uint32_t>(flat.size()));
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
          if (tok.origin >= limits_.ident_count || tok.raw) {
            return failed(tok, "identifier origin out of range, or on a raw identifier");
          }
          out_.byte(static_cast<std::uint8_t>(Tag::OriginalIdent));
          out_.u32(static_cast<std::uint32_t>(tok.span));
          out_.u32(tok.origin);
          out_.text(tok.text);
          return WalkStep::Continue;
        }
        out_.byte(static_cast<std::uint8_t>(tok.raw ? Tag::RawIdent : Tag::Ident));
        out_.u32(static_cast<std::uint32_t>(tok.span));
        out_.text(tok.text);
        return WalkStep::Continue;
      case TokenKind::Punct:
        if (!span_ok(tok.span)) return failed(tok, "span id out of range");
        if (!is_punct_char(tok.punct)) return failed(tok, "invalid punctuation");
        out_.byte(static_cast<std::uint8_t>(tok.spacing == Spacing::Joint ? Tag::PunctJoint
                                                                          : Tag::PunctAlone));
        out_.byte(static_cast<std::uint8_t>(tok.punct));
        out_.u32(static_cast<std::uint32_t>(tok.span));
        return WalkStep::Continue;
      case TokenKind::Literal:
        if (!span_ok(tok.span)) return failed(tok, "span id out of range");
        if (!valid_origin(tok.origin, limits_.literal_count)) {
          return failed(tok, "literal origin out of range");
        }
        if (tok.text.empty() || !is_utf8(tok.text)) return failed(tok, "invalid literal text");
        out_.byte(static_cast<std::uint8_t>(Tag::Literal));
        out_.u32(static_cast<std::uint32_t>(tok.span));
        out_.u32(tok.origin);
        out_.text(tok.text);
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
    if (!valid_origin(tok.origin, limits_.group_count)) {
      return failed(tok, "group origin out of range");
    }
    if (tok.lazy && (tok.origin == kNoOrigin || tok.size != 0)) {
      return failed(tok, "lazy group without origin or with content");
    }
    const auto after_head = static_cast<std::size_t>(level.data() + level.size() - &tok) - 1;
    if (tok.size > after_head) return failed(tok, "group overruns its stream");
    if (layout_ == Layout::Output) {
      ++trees_.back();
      if (tok.origin != kNoOrigin) {
        // The shim re-emits its own group: the content is not written.
        out_.byte(static_cast<std::uint8_t>(Tag::Original));
        out_.u32(tok.origin);
        return WalkStep::SkipContent;
      }
      trees_.push_back(0);
      return WalkStep::Continue;
    }
    out_.byte(static_cast<std::uint8_t>(group_tag(tok.delimiter, tok.lazy)));
    out_.u32(static_cast<std::uint32_t>(tok.span));
    out_.u32(static_cast<std::uint32_t>(tok.close_span));
    out_.u32(static_cast<std::uint32_t>(tok.entire_span));
    out_.u32(tok.origin);
    out_.u32(tok.size);
    bytes_at_.push_back(out_.size());
    out_.u32(0);
    return WalkStep::Continue;
  }

  void close(const Token& tok) {
    if (layout_ == Layout::Output) {
      if (tok.origin != kNoOrigin) return;
      out_.byte(static_cast<std::uint8_t>(group_tag(tok.delimiter, false)));
      out_.u32(static_cast<std::uint32_t>(tok.entire_span));
      out_.u32(trees_.back());
      trees_.pop_back();
      return;
    }
    const std::size_t content = bytes_at_.back() + 4;
    out_.patch_u32(bytes_at_.back(), static_cast<std::uint32_t>(out_.size() - content));
    bytes_at_.pop_back();
  }

  Result<std::vector<std::uint8_t>> finish(WalkStep walked) && {
    if (walked == WalkStep::Stop) return std::move(*error_);
    return std::move(out_).take();
  }

 private:
  [[nodiscard]] bool span_ok(SpanId id) const {
    return valid_span(static_cast<std::uint32_t>(id), limits_);
  }

  WalkStep failed(const Token& tok, std::string_view what) {
    error_ = fail({what, " in output token ", num(static_cast<std::size_t>(&tok - flat_.data()))});
    return WalkStep::Stop;
  }

  std::span<const Token> flat_;
  Limits limits_;
  Layout layout_;
  Writer out_;
  std::vector<std::size_t> bytes_at_;  // where the open groups' byte lengths go
  std::vector<std::uint32_t> trees_;   // per open level, its trees written so far
  std::optional<Error> error_;
};

}  // namespace

Result<std::vector<std::uint8_t>> encode(const TokenStream& stream, Limits limits) {
  Encoder encoder(stream.flat(), limits, Layout::Stream);
  const WalkStep walked = walk(stream.flat(), encoder);
  return std::move(encoder).finish(walked);
}

Result<std::vector<std::uint8_t>> encode_output(const TokenStream& stream, Limits limits) {
  Encoder encoder(stream.flat(), limits, Layout::Output);
  const WalkStep walked = walk(stream.flat(), encoder);
  return std::move(encoder).finish(walked);
}

Result<TokenStream> decode_output(std::span<const std::uint8_t> bytes, Limits limits) {
  // Each finished tree is a run of flat entries; a group record takes the
  // last `count` runs as its content.
  std::vector<std::vector<Token>> trees;
  Reader in(bytes);
  RecordDecoder records(in, limits);
  while (in.remaining() > 0) {
    const std::size_t at = in.offset();
    const auto tag = static_cast<Tag>(bytes[at]);
    std::uint8_t skipped = 0;
    if (tag == Tag::Original) {
      in.byte(skipped);
      Token head;
      head.kind = TokenKind::Group;
      head.lazy = true;
      if (!in.u32(head.origin)) return fail({"truncated record at offset ", num(at)});
      if (head.origin >= limits.group_count) {
        return fail({"group origin ", num(head.origin), " out of range at offset ", num(at)});
      }
      trees.push_back({head});
      continue;
    }
    if (tag == Tag::Paren || tag == Tag::Bracket || tag == Tag::Brace || tag == Tag::NoDelim) {
      in.byte(skipped);
      Token head;
      head.kind = TokenKind::Group;
      head.delimiter = group_delimiter(tag);
      std::uint32_t span = 0;
      std::uint32_t count = 0;
      if (!in.u32(span) || !in.u32(count)) return fail({"truncated record at offset ", num(at)});
      if (!valid_span(span, limits)) {
        return fail({"span id ", num(span), " out of range at offset ", num(at)});
      }
      if (count > trees.size()) {
        return fail({"group of ", num(count), " trees has fewer before it at offset ", num(at)});
      }
      head.span = head.close_span = head.entire_span = SpanId{span};
      std::vector<Token> group{head};
      for (auto it = trees.end() - count; it != trees.end(); ++it) {
        group.insert(group.end(), it->begin(), it->end());
      }
      group[0].size = static_cast<std::uint32_t>(group.size() - 1);
      trees.resize(trees.size() - count);
      trees.push_back(std::move(group));
      continue;
    }
    Token tok;
    std::uint32_t unused = 0;
    TFW_CHECK(records.record(tok, unused));
    if (tok.is_group()) return fail({"stream group record in an output at offset ", num(at)});
    trees.push_back({tok});
  }
  std::vector<Token> flat;
  for (const auto& tree : trees) flat.insert(flat.end(), tree.begin(), tree.end());
  return TokenStream(std::move(flat));
}

}  // namespace tfwrap::flat
