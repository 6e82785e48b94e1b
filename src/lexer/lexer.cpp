#include "lexer/lexer.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "syntax/identifier.hpp"
#include "lexer/unicode_escape.hpp"
#include "syntax/unicode_xid.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

namespace {

constexpr std::size_t kMaxRawHashes = 255;

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Pattern_White_Space, which Rust treats as whitespace between tokens.
bool is_whitespace(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u200E': case U'\u200F': case U'\u2028': case U'\u2029':
      return true;
    default:
      return false;
  }
}

/// `c` as rustc names it in "unknown start of token": printable ASCII as
/// itself, anything else as `\u{...}`.
std::string describe_char(char32_t c) {
  if (c > 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "\\u{%x}", static_cast<unsigned>(c));
  return buf.data();
}

void append_unicode_escape(std::string& out, char32_t c) {
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "\\u{%x}", static_cast<unsigned>(c));
  out += buf.data();
}

/// Doc comment text as the string literal rustc hands a proc macro: escaped
/// with `char::escape_debug`, CRLF read as LF (the caller has rejected bare
/// CRs).
std::string doc_literal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  out += '"';
  const auto plain = [](unsigned char b) {
    return b >= 0x20 && b < 0x7F && b != '\\' && b != '"' && b != '\'';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const Utf8Char c = decode_utf8(text, i);
      if (is_debug_escaped(c.value)) {
        append_unicode_escape(out, c.value);
      } else {
        out.append(text.substr(i, c.length));
      }
      i += c.length;
      continue;
    }
    ++i;
    switch (b) {
      case '\t': out += "\\t"; break;
      case '\r': break;  // always the CR of a CRLF
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          append_unicode_escape(out, b);
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
  return out;
}

struct OpenGroup {
  std::uint32_t head;  // index of the group's entry in the token vector
  char open;
  SourcePos pos;
};

class Lexer {
 public:
  Lexer(std::string_view source, Edition edition, Arena& arena, SourceMap& map)
      : src_(source), edition_(edition), arena_(arena), map_(map) {}

  LexResult run();

 private:
  // --- cursor ---------------------------------------------------------------
  [[nodiscard]] bool at_end() const { return pos_ >= src_.size(); }
  [[nodiscard]] char byte(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
  }
  /// The character `ahead` characters after the cursor (0 at the end). The
  /// source is known to be valid UTF-8 here.
  [[nodiscard]] char32_t peek(std::size_t ahead = 0) const {
    std::size_t i = pos_;
    for (;;) {
      if (i >= src_.size()) return 0;
      const Utf8Char c = decode_utf8(src_, i);
      if (ahead == 0) return c.value;
      i += c.length;
      --ahead;
    }
  }
  /// Moves over `n` bytes, keeping line and column up to date.
  void bump_bytes(std::size_t n) {
    const std::size_t end = pos_ + n < src_.size() ? pos_ + n : src_.size();
    for (; pos_ < end; ++pos_) {
      const auto b = static_cast<unsigned char>(src_[pos_]);
      if (b == '\n') {
        ++at_.line;
        at_.column = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++at_.column;  // continuation bytes belong to the character before
      }
    }
  }
  /// Moves over one character.
  void bump() {
    if (at_end()) return;
    bump_bytes(decode_utf8(src_, pos_).length);
  }
  void eat_ident_continue() {
    while (!at_end() && is_ident_continue(peek())) bump();
  }
  [[nodiscard]] std::string_view text_from(std::size_t start) const {
    return src_.substr(start, pos_ - start);
  }

  bool fail(std::string message, SourcePos pos) {
    if (!error_) error_ = LexError{std::move(message), pos};
    return false;
  }
  [[nodiscard]] bool edition_2021() const { return edition_ >= Edition::E2021; }

  // --- emitting -------------------------------------------------------------
  SpanId span_from(SourcePos begin) { return map_.add({begin, at_}); }
  void push(const Token& tok) {
    tokens_.push_back(tok);
    last_punct_ = kNone;
  }
  void push_punct(char c, SpanId span, std::size_t start) {
    // A punct directly followed by another is joint (`::`, `->`); lifetimes,
    // comments and whitespace in between leave it alone.
    if (last_punct_ != kNone && last_punct_end_ == start) {
      tokens_[last_punct_].spacing = Spacing::Joint;
    }
    Token t;
    t.kind = TokenKind::Punct;
    t.punct = c;
    t.span = span;
    tokens_.push_back(t);
    last_punct_ = tokens_.size() - 1;
    last_punct_end_ = pos_;
  }
  void push_ident(std::string_view text, bool raw, SpanId span) {
    Token t;
    t.kind = TokenKind::Ident;
    t.text = text;
    t.raw = raw;
    t.span = span;
    push(t);
  }
  /// A lifetime: a joint `'` and the name, both spanning the whole lifetime
  /// as in the compiler. It never makes the punct before it joint.
  void push_lifetime(std::string_view name, bool raw, SourcePos begin) {
    const SpanId span = span_from(begin);
    Token quote;
    quote.kind = TokenKind::Punct;
    quote.punct = '\'';
    quote.spacing = Spacing::Joint;
    quote.span = span;
    push(quote);
    push_ident(name, raw, span);
  }
  void push_literal(std::string_view text, SpanId span) {
    Token t;
    t.kind = TokenKind::Literal;
    t.text = text;
    t.span = span;
    push(t);
  }

  // --- token kinds ----------------------------------------------------------
  bool skip_shebang();
  bool next_token();
  bool line_comment(std::size_t start, SourcePos begin);
  bool block_comment(std::size_t start, SourcePos begin);
  bool doc_comment(std::string_view body, bool inner, SourcePos begin, bool block);
  bool ident_or_prefixed(std::size_t start, SourcePos begin);
  bool finish_ident(std::size_t start, SourcePos begin);
  bool raw_ident(SourcePos begin);
  bool quoted_string(std::size_t start, SourcePos begin, std::string_view unterminated);
  bool raw_string(std::size_t start, SourcePos begin);
  bool char_or_lifetime(std::size_t start, SourcePos begin);
  bool quoted_char(std::size_t start, SourcePos begin, bool is_byte);
  bool number(std::size_t start, SourcePos begin);
  bool literal_suffix(std::size_t start, SourcePos begin);
  bool punct(std::size_t start, SourcePos begin);
  bool open_group(char open, SourcePos begin);
  bool close_group(char close, SourcePos begin);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view src_;
  Edition edition_;
  Arena& arena_;
  SourceMap& map_;
  std::size_t pos_ = 0;
  SourcePos at_{};
  std::vector<Token> tokens_;
  std::vector<OpenGroup> open_;
  std::size_t last_punct_ = kNone;
  std::size_t last_punct_end_ = 0;
  std::optional<LexError> error_;
};

LexResult Lexer::run() {
  if (src_.starts_with("\xEF\xBB\xBF")) {
    // A byte order mark is no part of the text and takes no column.
    src_.remove_prefix(3);
  }
  if (const std::size_t bad = find_invalid_utf8(src_); bad != std::string_view::npos) {
    bump_bytes(bad);
    fail("stream did not contain valid UTF-8", at_);
    return {{}, std::move(error_)};
  }
  // Real code, comments included, averages more than four bytes a token, so
  // the vector never moves; pages of a large reservation that stay unused are
  // never touched.
  tokens_.reserve(src_.size() / 4 + 16);
  bool ok = skip_shebang();
  while (ok && !at_end()) ok = next_token();
  if (ok && !open_.empty()) {
    const OpenGroup& g = open_.back();
    ok = fail(std::string("unclosed delimiter `") + g.open + "`", g.pos);
  }
  if (!ok) return {{}, std::move(error_)};
  return {TokenStream(std::move(tokens_)), std::nullopt};
}

// `#!` on the first line is an interpreter line unless the next token after
// it (whitespace and ordinary comments aside) is `[`: then it begins an inner
// attribute.
bool Lexer::skip_shebang() {
  if (!src_.starts_with("#!")) return true;
  std::size_t i = 2;
  while (i < src_.size()) {
    const Utf8Char c = decode_utf8(src_, i);
    if (is_whitespace(c.value)) {
      i += c.length;
    } else if (src_.substr(i, 2) == "//") {
      const std::string_view rest = src_.substr(i);
      const bool doc = (rest.starts_with("///") && !rest.starts_with("////")) ||
                       rest.starts_with("//!");
      if (doc) break;
      while (i < src_.size() && src_[i] != '\n') ++i;
    } else if (src_.substr(i, 2) == "/*") {
      const std::string_view rest = src_.substr(i);
      const bool doc = rest.starts_with("/*!") ||
                       (rest.starts_with("/**") && !rest.starts_with("/***") &&
                        !rest.starts_with("/**/"));
      if (doc) break;
      std::size_t depth = 0;
      do {
        if (src_.substr(i, 2) == "/*") {
          ++depth, i += 2;
        } else if (src_.substr(i, 2) == "*/") {
          --depth, i += 2;
        } else {
          ++i;
        }
      } while (depth > 0 && i < src_.size());
    } else {
      break;
    }
  }
  if (i < src_.size() && src_[i] == '[') return true;
  const std::size_t eol = src_.find('\n');
  bump_bytes(eol == std::string_view::npos ? src_.size() : eol);
  return true;
}

bool Lexer::next_token() {
  // Runs of ASCII whitespace are the most common thing between tokens.
  while (byte() == ' ' || byte() == '\n' || byte() == '\t' || byte() == '\r') bump_bytes(1);
  if (at_end()) return true;
  const std::size_t start = pos_;
  const SourcePos begin = at_;
  const char c = src_[pos_];
  switch (c) {
    case '/':
      if (byte(1) == '/') return line_comment(start, begin);
      if (byte(1) == '*') return block_comment(start, begin);
      return punct(start, begin);
    case '"':
      bump();
      return quoted_string(start, begin, "unterminated double quote string");
    case '\'':
      return char_or_lifetime(start, begin);
    case '(': case '[': case '{':
      bump();
      return open_group(c, begin);
    case ')': case ']': case '}':
      bump();
      return close_group(c, begin);
    default:
      break;
  }
  if (c >= '0' && c <= '9') return number(start, begin);
  // `'` was taken above as a lifetime or a character literal.
  if (c != '\'' && is_punct_char(c)) return punct(start, begin);
  const char32_t ch = peek();
  if (is_whitespace(ch)) {
    bump();
    return true;
  }
  if (is_ident_start(ch)) return ident_or_prefixed(start, begin);
  return fail("unknown start of token: " + describe_char(ch), begin);
}

// `// ...`, `/// doc`, `//! inner doc`; `////...` is an ordinary comment.
bool Lexer::line_comment(std::size_t start, SourcePos begin) {
  const std::size_t eol = src_.find('\n', start);
  bump_bytes((eol == std::string_view::npos ? src_.size() : eol) - start);
  std::string_view text = text_from(start);
  if (text.ends_with('\r')) text.remove_suffix(1);  // CRLF line ends read as LF
  const bool outer = text.starts_with("///") && !text.starts_with("////");
  const bool inner = text.starts_with("//!");
  if (!outer && !inner) return true;
  return doc_comment(text.substr(3), inner, begin, false);
}

// `/* ... */`, nested; `/** doc */` and `/*! inner doc */`, but `/**/` and
// `/***` are ordinary comments.
bool Lexer::block_comment(std::size_t start, SourcePos begin) {
  const bool inner = byte(2) == '!';
  const bool outer = byte(2) == '*' && byte(3) != '*' && byte(3) != '/';
  bump_bytes(2);
  std::size_t depth = 1;
  while (!at_end()) {
    if (byte() == '/' && byte(1) == '*') {
      bump_bytes(2);
      ++depth;
    } else if (byte() == '*' && byte(1) == '/') {
      bump_bytes(2);
      if (--depth == 0) break;
    } else {
      bump();
    }
  }
  if (depth != 0) {
    return fail(inner || outer ? "unterminated block doc-comment" : "unterminated block comment",
                begin);
  }
  if (!outer && !inner) return true;
  const std::string_view text = text_from(start);
  return doc_comment(text.substr(3, text.size() - 5), inner, begin, true);
}

// A doc comment reaches a proc macro as `#[doc = "text"]` (`#![...]` for an
// inner one), every token of it spanning the whole comment.
bool Lexer::doc_comment(std::string_view body, bool inner, SourcePos begin, bool block) {
  for (std::size_t cr = body.find('\r'); cr != std::string_view::npos; cr = body.find('\r', cr + 1)) {
    if (cr + 1 == body.size() || body[cr + 1] != '\n') {
      return fail(block ? "bare CR not allowed in block doc-comment"
                        : "bare CR not allowed in doc-comment",
                  begin);
    }
  }
  const SpanId span = span_from(begin);
  Token hash;
  hash.kind = TokenKind::Punct;
  hash.punct = '#';
  hash.span = span;
  push(hash);
  if (inner) {
    Token bang = hash;
    bang.punct = '!';
    push(bang);
  }
  Token group;
  group.kind = TokenKind::Group;
  group.delimiter = Delimiter::Bracket;
  group.span = group.close_span = group.entire_span = span;
  group.size = 3;
  push(group);
  push_ident("doc", false, span);
  Token eq = hash;
  eq.punct = '=';
  push(eq);
  push_literal(arena_.store(doc_literal_text(body)), span);
  return true;
}

// An identifier, a raw identifier, or a literal with a letter prefix:
// r"..", r#"..", b"..", b'..', br"..", c"..", cr"..".
bool Lexer::ident_or_prefixed(std::size_t start, SourcePos begin) {
  const char c0 = byte(0);
  const char c1 = byte(1);
  const auto raw_start = [&](std::size_t ahead) { return byte(ahead) == '"' || byte(ahead) == '#'; };
  if (c0 == 'r') {
    if (c1 == '#' && is_ident_start(peek(2))) return raw_ident(begin);
    if (raw_start(1)) {
      bump();
      return raw_string(start, begin);
    }
  } else if (c0 == 'b') {
    if (c1 == '"') {
      bump_bytes(2);
      return quoted_string(start, begin, "unterminated double quote byte string");
    }
    if (c1 == '\'') {
      bump();
      return quoted_char(start, begin, true);
    }
    if (c1 == 'r' && raw_start(2)) {
      bump_bytes(2);
      return raw_string(start, begin);
    }
  } else if (c0 == 'c' && edition_2021()) {
    // Before 2021 `c"x"` is the identifier `c` and a string.
    if (c1 == '"') {
      bump_bytes(2);
      return quoted_string(start, begin, "unterminated C string");
    }
    if (c1 == 'r' && raw_start(2)) {
      bump_bytes(2);
      return raw_string(start, begin);
    }
  }
  return finish_ident(start, begin);
}

bool Lexer::finish_ident(std::size_t start, SourcePos begin) {
  bump();
  eat_ident_continue();
  const std::string_view name = text_from(start);
  // From 2021 on, an identifier directly before a quote or `#` is a reserved
  // literal prefix.
  const char next = byte();
  if (edition_2021() && (next == '"' || next == '\'' || next == '#')) {
    return fail("prefix `" + std::string(name) + "` is unknown", begin);
  }
  push_ident(name, false, span_from(begin));
  return true;
}

// `r#name`: an identifier that may be a keyword.
bool Lexer::raw_ident(SourcePos begin) {
  bump_bytes(2);
  const std::size_t name_start = pos_;
  bump();
  eat_ident_continue();
  const std::string_view name = text_from(name_start);
  if (cannot_be_raw(name)) return fail("`" + std::string(name) + "` cannot be a raw identifier", begin);
  push_ident(name, true, span_from(begin));
  return true;
}

// The body of "..", b".." or c"..", the cursor after the opening quote.
// Escapes are not checked here: the compiler reports bad ones later.
bool Lexer::quoted_string(std::size_t start, SourcePos begin, std::string_view unterminated) {
  for (;;) {
    if (at_end()) return fail(std::string(unterminated), begin);
    const char c = byte();
    bump_bytes(1);
    if (c == '"') break;
    if (c == '\\' && (byte() == '\\' || byte() == '"')) bump_bytes(1);
  }
  return literal_suffix(start, begin);
}

// A raw string, the cursor on its first `#` or its quote.
bool Lexer::raw_string(std::size_t start, SourcePos begin) {
  std::size_t hashes = 0;
  while (byte() == '#') {
    bump_bytes(1);
    ++hashes;
  }
  if (byte() != '"') {
    return fail("found invalid character; only `#` is allowed in raw string delimitation: " +
                    describe_char(peek()),
                begin);
  }
  if (hashes > kMaxRawHashes) {
    return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                "but found " + std::to_string(hashes),
                begin);
  }
  bump_bytes(1);
  for (;;) {
    const std::size_t quote = src_.find('"', pos_);
    if (quote == std::string_view::npos) {
      bump_bytes(src_.size() - pos_);
      return fail("unterminated raw string", begin);
    }
    bump_bytes(quote + 1 - pos_);
    std::size_t closing = 0;
    while (closing < hashes && byte(closing) == '#') ++closing;
    if (closing == hashes) {
      bump_bytes(hashes);
      return literal_suffix(start, begin);
    }
  }
}

// `'a'` is a character, `'a` a lifetime: a joint `'` and the identifier.
bool Lexer::char_or_lifetime(std::size_t start, SourcePos begin) {
  const char32_t first = peek(1);
  const bool can_be_lifetime = peek(2) != U'\'' && (is_ident_start(first) || is_ascii_digit(first));
  if (!can_be_lifetime) return quoted_char(start, begin, false);

  bump();  // the quote
  const std::size_t name_start = pos_;
  // Raw lifetimes exist from 2021 on; before, `'r#a` is `'r`, `#` and `a`.
  if (edition_2021() && byte() == 'r' && byte(1) == '#' && is_ident_start(peek(2))) {
    std::size_t end = pos_ + 2;
    while (end < src_.size()) {
      const Utf8Char c = decode_utf8(src_, end);
      if (!is_ident_continue(c.value)) break;
      end += c.length;
    }
    // `'r#a'` is a character literal with too much in it.
    if (end < src_.size() && src_[end] == '\'') {
      return fail("character literal may only contain one codepoint", begin);
    }
    bump_bytes(2);
    const std::size_t raw_start = pos_;
    bump_bytes(end - pos_);
    const std::string_view name = text_from(raw_start);
    if (cannot_be_raw(name)) {
      return fail("`" + std::string(name) + "` cannot be a raw lifetime", begin);
    }
    push_lifetime(name, true, begin);
    return true;
  }
  bump();  // a digit is taken too, to report it below
  eat_ident_continue();
  if (byte() == '\'') {
    // `'ab'`: a character literal written with several characters.
    return fail("character literal may only contain one codepoint", begin);
  }
  const std::string_view name = text_from(name_start);
  if (is_ascii_digit(first)) return fail("lifetimes cannot start with a number", begin);
  if (edition_2021() && byte() == '#') {
    return fail("prefix `'" + std::string(name) + "` is unknown", begin);
  }
  push_lifetime(name, false, begin);
  return true;
}

// 'x' or b'x', the cursor on the opening quote.
bool Lexer::quoted_char(std::size_t start, SourcePos begin, bool is_byte) {
  bump();  // the quote
  const std::string_view unterminated =
      is_byte ? "unterminated byte constant" : "unterminated character literal";
  if (byte() == '\'') return fail(is_byte ? "empty byte literal" : "empty character literal", begin);
  const std::size_t body_start = pos_;
  if (byte() != '\\' && peek(1) == U'\'') {
    bump();
  } else {
    // Scan to the closing quote; stop at a comment or a line break so that
    // an unterminated literal does not swallow the rest of the file.
    for (;;) {
      if (at_end() || byte() == '/' || (byte() == '\n' && byte(1) != '\'')) {
        return fail(std::string(unterminated), begin);
      }
      if (byte() == '\'') break;
      if (byte() == '\\') bump();
      bump();
    }
    const std::string_view body = text_from(body_start);
    if (body.empty() || body[0] != '\\') {
      return fail("character literal may only contain one codepoint", begin);
    }
  }
  bump();  // the closing quote
  return literal_suffix(start, begin);
}

// Integer and float literals, with rustc's token boundaries: `1.` is a float,
// `1..2` and `1.foo` start with the integer `1`, and `x.0.1` ends in the
// float `0.1`.
bool Lexer::number(std::size_t start, SourcePos begin) {
  int base = 10;
  bool has_digits = true;
  char max_digit = '0';
  const auto eat_digits = [&](bool hex) {
    bool any = false;
    for (;;) {
      const char c = byte();
      if (c == '_') {
        bump_bytes(1);
      } else if (hex ? is_hex_digit(static_cast<unsigned char>(c)) : is_ascii_digit(static_cast<unsigned char>(c))) {
        if (c > max_digit) max_digit = c;
        any = true;
        bump_bytes(1);
      } else {
        return any;
      }
    }
  };
  const char first = byte();
  bump_bytes(1);
  bool base_prefix = false;
  if (first == '0' && (byte() == 'b' || byte() == 'o' || byte() == 'x')) {
    base = byte() == 'b' ? 2 : byte() == 'o' ? 8 : 16;
    bump_bytes(1);
    base_prefix = true;
    has_digits = eat_digits(base == 16);
  } else {
    eat_digits(false);
    if (first > max_digit) max_digit = first;
  }

  bool is_float = false;
  bool empty_exponent = false;
  const auto eat_exponent = [&] {
    bump_bytes(1);  // e or E
    if (byte() == '+' || byte() == '-') bump_bytes(1);
    empty_exponent = !eat_digits(false);
  };
  if (!base_prefix || has_digits) {
    const char c = byte();
    if (c == '.' && byte(1) != '.' && !is_ident_start(peek(1))) {
      bump_bytes(1);
      is_float = true;
      if (is_ascii_digit(static_cast<unsigned char>(byte()))) {
        eat_digits(false);
        if (byte() == 'e' || byte() == 'E') eat_exponent();
      }
    } else if ((c == 'e' || c == 'E') && base != 16) {
      is_float = true;
      eat_exponent();
    }
  }

  if (!has_digits) return fail("no valid digits found for number", begin);
  if (is_float && base != 10) {
    return fail(std::string(base == 16 ? "hexadecimal" : base == 8 ? "octal" : "binary") +
                    " float literal is not supported",
                begin);
  }
  if (base < 10 && max_digit - '0' >= base) {
    return fail("invalid digit for a base " + std::to_string(base) + " literal", begin);
  }
  if (empty_exponent) return fail("expected at least one digit in exponent", begin);
  return literal_suffix(start, begin);
}

// An identifier directly after a literal is its suffix: `1u8`, `"a"x`.
bool Lexer::literal_suffix(std::size_t start, SourcePos begin) {
  if (!at_end() && is_ident_start(peek())) {
    const std::size_t suffix_start = pos_;
    bump();
    eat_ident_continue();
    if (text_from(suffix_start) == "_") return fail("underscore literal suffix is not allowed", begin);
  }
  push_literal(text_from(start), span_from(begin));
  return true;
}

bool Lexer::punct(std::size_t start, SourcePos begin) {
  const char c = byte();
  if (edition_ >= Edition::E2024 && c == '#' && (byte(1) == '#' || byte(1) == '"')) {
    // Guarded strings `#"..."#` and runs of `#` are reserved from 2024 on.
    return fail(byte(1) == '"' ? "invalid string literal" : "reserved multi-hash token is forbidden",
                begin);
  }
  bump_bytes(1);
  push_punct(c, span_from(begin), start);
  return true;
}

bool Lexer::open_group(char open, SourcePos begin) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter_of(open);
  t.span = span_from(begin);
  open_.push_back({static_cast<std::uint32_t>(tokens_.size()), open, begin});
  push(t);
  return true;
}

bool Lexer::close_group(char close, SourcePos begin) {
  const char expected_open = open_char(delimiter_of(close));
  if (open_.empty()) return fail(std::string("unexpected closing delimiter `") + close + "`", begin);
  const OpenGroup g = open_.back();
  if (g.open != expected_open) {
    return fail(std::string("mismatched closing delimiter `") + close + "`", begin);
  }
  open_.pop_back();
  Token& head = tokens_[g.head];
  head.close_span = span_from(begin);
  head.entire_span = map_.add({g.pos, at_});
  head.size = static_cast<std::uint32_t>(tokens_.size() - g.head - 1);
  last_punct_ = kNone;
  return true;
}

}  // namespace

LexResult lex(std::string_view source, Edition edition, Arena& arena, SourceMap& map) {
  return Lexer(source, edition, arena, map).run();
}

}  // namespace tfwrap
