#include "lexer/lexer.hpp"

#include <array>
#include <cstdio>
#include <cstring>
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

// Classes of ASCII bytes, for the fast paths: most Rust source is ASCII.
enum : unsigned char {
  kSpace = 1,       // ASCII Pattern_White_Space
  kIdentStart = 2,  // a-z A-Z _
  kIdentCont = 4,   // a-z A-Z 0-9 _
  kPunct = 8,       // is_punct_char, but `'`
  kPlainName = 16,  // starts a name that is never a prefix: kIdentStart but r, b, c
  kPlainPunct = 32, // kPunct but `/` (comments) and `#` (reserved forms from 2024)
};

constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> t{};
  for (const char c : std::string_view("\t\n\v\f\r ")) t[static_cast<unsigned char>(c)] |= kSpace;
  for (int c = 0; c < 128; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter) t[c] |= kIdentStart | kIdentCont;
    if (c >= '0' && c <= '9') t[c] |= kIdentCont;
    if (c != '\'' && is_punct_char(static_cast<char>(c))) t[c] |= kPunct;
    if (letter && c != 'r' && c != 'b' && c != 'c') t[c] |= kPlainName;
    if ((t[c] & kPunct) != 0 && c != '/' && c != '#') t[c] |= kPlainPunct;
  }
  return t;
}();

bool has_class(char c, unsigned char cls) { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace


namespace {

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
/// CRs). Appended to `out`.
void append_doc_literal(std::string& out, std::string_view text) {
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
}

/// `OpenGroup::head` of a group opened in an earlier run.
constexpr std::uint32_t kCarried = UINT32_MAX;

struct OpenGroup {
  std::uint32_t head;  // index of the group's entry in the token vector, or kCarried
  char open;
  std::size_t start;   // byte offset of the opening delimiter
};

/// Texts the lexer makes (doc strings), packed into large blocks that go to
/// the arena when full, instead of one allocation each.
class TextBlocks {
 public:
  explicit TextBlocks(Arena& arena) : arena_(arena) {}
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;
  ~TextBlocks() { flush(); }

  std::string_view keep(std::string_view text) {
    // An empty string has room for a few bytes in itself: those would move
    // with it, so the first text always gets a block.
    if (block_.capacity() < kBlockSize || block_.capacity() - block_.size() < text.size()) {
      flush();
      // A block is always far larger than the small-string buffer, so moving
      // it into the arena keeps its bytes where they are.
      block_.reserve(std::max(kBlockSize, text.size()));
    }
    const std::size_t at = block_.size();
    block_.append(text);
    return std::string_view(block_).substr(at, text.size());
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  void flush() {
    if (!block_.empty()) arena_.store(std::move(block_));
    block_ = std::string();
  }
  Arena& arena_;
  std::string block_;
};

}  // namespace

class TreeLexer::Lexer {
 public:
  Lexer(std::string_view source, Edition edition, Arena& arena, SourceMap& map)
      : src_(source), edition_(edition), texts_(arena), map_(map) {}

  /// See TreeLexer::lex_trees.
  bool lex_trees(std::vector<Token>& out, std::size_t min_tokens, bool any_depth);
  [[nodiscard]] std::span<const CarriedClose> carried_closes() const { return carried_closes_; }
  [[nodiscard]] std::vector<std::uint32_t> open_heads() const {
    std::vector<std::uint32_t> heads;
    for (const OpenGroup& g : open_) {
      if (g.head != kCarried) heads.push_back(g.head);
    }
    return heads;
  }
  [[nodiscard]] bool done() const { return started_ && (error_ || at_end()); }
  [[nodiscard]] const std::optional<LexError>& error() const { return error_; }
  [[nodiscard]] std::size_t source_size() const { return src_.size(); }

 private:
  bool start();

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
  /// Moves over `n` bytes.
  void bump_bytes(std::size_t n) { pos_ = std::min(pos_ + n, src_.size()); }
  /// Moves over one character.
  void bump() {
    if (at_end()) return;
    pos_ += is_ascii(src_[pos_]) ? 1 : decode_utf8(src_, pos_).length;
  }
  [[nodiscard]] static bool starts_ident(char32_t c) {
    return c < 0x80 ? has_class(static_cast<char>(c), kIdentStart) : is_ident_start(c);
  }
  void eat_ident_continue() {
    for (;;) {
      while (pos_ < src_.size() && has_class(src_[pos_], kIdentCont)) ++pos_;
      if (at_end() || is_ascii(src_[pos_])) return;
      const Utf8Char c = decode_utf8(src_, pos_);
      if (!is_ident_continue(c.value)) return;
      pos_ += c.length;
    }
  }
  [[nodiscard]] std::string_view text_from(std::size_t start) const {
    return std::string_view(src_.data() + start, pos_ - start);  // start <= pos_ <= size
  }

  bool fail(std::string message, std::size_t offset) {
    if (!error_) error_ = LexError{std::move(message), position_in(src_, offset)};
    return false;
  }
  [[nodiscard]] bool edition_2021() const { return edition_ >= Edition::E2021; }

  // --- emitting -------------------------------------------------------------
  SpanId span_from(std::size_t start) {
    return map_.add_bytes(base_ + static_cast<std::uint32_t>(start),
                          base_ + static_cast<std::uint32_t>(pos_));
  }
  void push(const Token& tok) {
    out_->push_back(tok);
    last_punct_ = kNone;
  }
  void push_punct(char c, SpanId span, std::size_t start) {
    // A punct directly followed by another is joint (`::`, `->`); lifetimes,
    // comments and whitespace in between leave it alone.
    if (last_punct_ != kNone && last_punct_end_ == start) {
      (*out_)[last_punct_].spacing = Spacing::Joint;
    }
    Token& t = out_->emplace_back();
    t.punct = c;
    t.span = span;
    last_punct_ = out_->size() - 1;
    last_punct_end_ = pos_;
  }
  void push_ident(std::string_view text, bool raw, SpanId span) {
    Token& t = out_->emplace_back();
    t.kind = TokenKind::Ident;
    t.text = text;
    t.raw = raw;
    t.span = span;
    last_punct_ = kNone;
  }
  /// A lifetime: a joint `'` and the name, both spanning the whole lifetime
  /// as in the compiler. It never makes the punct before it joint.
  void push_lifetime(std::string_view name, bool raw, std::size_t start) {
    const SpanId span = span_from(start);
    Token quote;
    quote.kind = TokenKind::Punct;
    quote.punct = '\'';
    quote.spacing = Spacing::Joint;
    quote.span = span;
    push(quote);
    push_ident(name, raw, span);
  }
  void push_literal(std::string_view text, SpanId span) {
    Token& t = out_->emplace_back();
    t.kind = TokenKind::Literal;
    t.text = text;
    t.span = span;
    last_punct_ = kNone;
  }

  // --- token kinds ----------------------------------------------------------
  bool skip_shebang();
  bool next_token();
  // The rarer kinds stay out of line, so that the common path through
  // next_token (identifiers, punctuation, groups) saves few registers.
  [[gnu::noinline]] bool line_comment(std::size_t start);
  [[gnu::noinline]] bool block_comment(std::size_t start);
  bool doc_comment(std::string_view body, bool inner, std::size_t start, bool block);
  bool ident_or_prefixed(std::size_t start);
  bool finish_ident(std::size_t start);
  bool raw_ident(std::size_t start);
  [[gnu::noinline]] bool quoted_string(std::size_t start, std::string_view unterminated);
  bool raw_string(std::size_t start);
  [[gnu::noinline]] bool char_or_lifetime(std::size_t start);
  bool quoted_char(std::size_t start, bool is_byte);
  [[gnu::noinline]] bool number(std::size_t start);
  bool literal_suffix(std::size_t start);
  bool punct(std::size_t start);
  bool open_group(char open, std::size_t start);
  bool close_group(char close, std::size_t start);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view src_;
  Edition edition_;
  TextBlocks texts_;
  SourceMap& map_;
  std::uint32_t base_ = 0;  // the map's offset of src_[0]
  bool started_ = false;
  std::size_t pos_ = 0;
  std::vector<Token>* out_ = nullptr;  // during lex_trees
  std::vector<OpenGroup> open_;
  std::vector<CarriedClose> carried_closes_;
  std::size_t last_punct_ = kNone;
  std::size_t last_punct_end_ = 0;
  std::string scratch_;  // a doc string being escaped
  std::optional<LexError> error_;
};

bool TreeLexer::Lexer::start() {
  started_ = true;
  if (src_.starts_with("\xEF\xBB\xBF")) {
    // A byte order mark is no part of the text and takes no column.
    src_.remove_prefix(3);
  }
  if (const std::size_t bad = find_invalid_utf8(src_); bad != std::string_view::npos) {
    return fail("stream did not contain valid UTF-8", bad);
  }
  const auto base = map_.add_text(src_);
  if (!base) return fail("the source is too large (4 GiB or more)", 0);
  base_ = *base;
  // Pages of a large reservation that stay unused are never touched.
  map_.reserve(expected_tokens(src_));
  return skip_shebang();
}

bool TreeLexer::Lexer::lex_trees(std::vector<Token>& out, std::size_t min_tokens, bool any_depth) {
  if (!started_ && !start()) return false;
  if (error_) return false;
  out_ = &out;
  // Heads of groups still open are in the caller's earlier vector now.
  for (OpenGroup& g : open_) g.head = kCarried;
  carried_closes_.clear();
  const std::size_t target = out.size() + std::min(min_tokens, SIZE_MAX - out.size());
  // A run ends only where no group is open and no punct waits to learn its
  // spacing, so the next run starts a new top-level tree.
  bool ok = true;
  const char* const data = src_.data();
  const std::size_t size = src_.size();
  while (ok) {
    std::size_t p = pos_;
    while (p < size && has_class(data[p], kSpace)) ++p;
    pos_ = p;
    if (p == size || (out.size() >= target && last_punct_ == kNone && (any_depth || open_.empty()))) {
      break;
    }
    // Fast paths for the commonest tokens, ASCII names and punctuation;
    // everything else, and whatever these cannot decide alone, goes through
    // next_token.
    const char c = data[p];
    const unsigned char cls = kClasses[static_cast<unsigned char>(c)];
    if ((cls & kPlainName) != 0) {
      std::size_t q = p + 1;
      while (q < size && has_class(data[q], kIdentCont)) ++q;
      // A non-ASCII character may continue the name; a quote or `#` after it
      // makes it a literal prefix.
      const char next = q < size ? data[q] : '\0';
      if (is_ascii(next) && !(edition_2021() && (next == '"' || next == '\'' || next == '#'))) {
        pos_ = q;
        push_ident(std::string_view(data + p, q - p), false, span_from(p));
        continue;
      }
    } else if ((cls & kPlainPunct) != 0 || (c == '#' && edition_ < Edition::E2024)) {
      pos_ = p + 1;
      push_punct(c, span_from(p), p);
      continue;
    } else if (c == '(' || c == '[' || c == '{') {
      pos_ = p + 1;
      open_group(c, p);
      continue;
    } else if (c == ')' || c == ']' || c == '}') {
      pos_ = p + 1;
      ok = close_group(c, p);
      continue;
    }
    ok = next_token();
  }
  if (ok && at_end() && !open_.empty()) {
    const OpenGroup& g = open_.back();
    ok = fail(std::string("unclosed delimiter `") + g.open + "`", g.start);
  }
  out_ = nullptr;
  return ok;
}

// `#!` on the first line is an interpreter line unless the next token after
// it (whitespace and ordinary comments aside) is `[`: then it begins an inner
// attribute.
bool TreeLexer::Lexer::skip_shebang() {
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

bool TreeLexer::Lexer::next_token() {
  // Runs of ASCII whitespace are the most common thing between tokens.
  while (pos_ < src_.size() && has_class(src_[pos_], kSpace)) ++pos_;
  if (at_end()) return true;
  const std::size_t start = pos_;
  const char c = src_[pos_];
  if (has_class(c, kIdentStart)) {
    // Only `r`, `b` and `c` can start a raw identifier or a prefixed literal.
    if (c == 'r' || c == 'b' || c == 'c') return ident_or_prefixed(start);
    return finish_ident(start);
  }
  switch (c) {
    case '/':
      if (byte(1) == '/') return line_comment(start);
      if (byte(1) == '*') return block_comment(start);
      return punct(start);
    case '"':
      bump();
      return quoted_string(start, "unterminated double quote string");
    case '\'':
      return char_or_lifetime(start);
    case '(': case '[': case '{':
      bump();
      return open_group(c, start);
    case ')': case ']': case '}':
      bump();
      return close_group(c, start);
    default:
      break;
  }
  if (c >= '0' && c <= '9') return number(start);
  // `'` was taken above as a lifetime or a character literal.
  if (has_class(c, kPunct)) return punct(start);
  const char32_t ch = peek();
  if (is_whitespace(ch)) {
    bump();
    return true;
  }
  if (starts_ident(ch)) return ident_or_prefixed(start);
  return fail("unknown start of token: " + describe_char(ch), start);
}

// `// ...`, `/// doc`, `//! inner doc`; `////...` is an ordinary comment.
bool TreeLexer::Lexer::line_comment(std::size_t start) {
  const std::size_t eol = src_.find('\n', start);
  bump_bytes((eol == std::string_view::npos ? src_.size() : eol) - start);
  std::string_view text = text_from(start);
  if (text.ends_with('\r')) text.remove_suffix(1);  // CRLF line ends read as LF
  const bool outer = text.starts_with("///") && !text.starts_with("////");
  const bool inner = text.starts_with("//!");
  if (!outer && !inner) return true;
  return doc_comment(text.substr(3), inner, start, false);
}

// `/* ... */`, nested; `/** doc */` and `/*! inner doc */`, but `/**/` and
// `/***` are ordinary comments.
bool TreeLexer::Lexer::block_comment(std::size_t start) {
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
                start);
  }
  if (!outer && !inner) return true;
  const std::string_view text = text_from(start);
  return doc_comment(text.substr(3, text.size() - 5), inner, start, true);
}

// A doc comment reaches a proc macro as `#[doc = "text"]` (`#![...]` for an
// inner one), every token of it spanning the whole comment.
bool TreeLexer::Lexer::doc_comment(std::string_view body, bool inner, std::size_t start,
                                   bool block) {
  for (std::size_t cr = body.find('\r'); cr != std::string_view::npos; cr = body.find('\r', cr + 1)) {
    if (cr + 1 == body.size() || body[cr + 1] != '\n') {
      return fail(block ? "bare CR not allowed in block doc-comment"
                        : "bare CR not allowed in doc-comment",
                  start);
    }
  }
  const SpanId span = span_from(start);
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
  scratch_.clear();
  append_doc_literal(scratch_, body);
  push_literal(texts_.keep(scratch_), span);
  return true;
}

// An identifier, a raw identifier, or a literal with a letter prefix:
// r"..", r#"..", b"..", b'..', br"..", c"..", cr"..".
bool TreeLexer::Lexer::ident_or_prefixed(std::size_t start) {
  const char c0 = byte(0);
  const char c1 = byte(1);
  const auto raw_start = [&](std::size_t ahead) { return byte(ahead) == '"' || byte(ahead) == '#'; };
  if (c0 == 'r') {
    if (c1 == '#' && starts_ident(peek(2))) return raw_ident(start);
    if (raw_start(1)) {
      bump();
      return raw_string(start);
    }
  } else if (c0 == 'b') {
    if (c1 == '"') {
      bump_bytes(2);
      return quoted_string(start, "unterminated double quote byte string");
    }
    if (c1 == '\'') {
      bump();
      return quoted_char(start, true);
    }
    if (c1 == 'r' && raw_start(2)) {
      bump_bytes(2);
      return raw_string(start);
    }
  } else if (c0 == 'c' && edition_2021()) {
    // Before 2021 `c"x"` is the identifier `c` and a string.
    if (c1 == '"') {
      bump_bytes(2);
      return quoted_string(start, "unterminated C string");
    }
    if (c1 == 'r' && raw_start(2)) {
      bump_bytes(2);
      return raw_string(start);
    }
  }
  return finish_ident(start);
}

bool TreeLexer::Lexer::finish_ident(std::size_t start) {
  bump();
  eat_ident_continue();
  const std::string_view name = text_from(start);
  // From 2021 on, an identifier directly before a quote or `#` is a reserved
  // literal prefix.
  const char next = byte();
  if (edition_2021() && (next == '"' || next == '\'' || next == '#')) {
    return fail("prefix `" + std::string(name) + "` is unknown", start);
  }
  push_ident(name, false, span_from(start));
  return true;
}

// `r#name`: an identifier that may be a keyword.
bool TreeLexer::Lexer::raw_ident(std::size_t start) {
  bump_bytes(2);
  const std::size_t name_start = pos_;
  bump();
  eat_ident_continue();
  const std::string_view name = text_from(name_start);
  if (cannot_be_raw(name)) return fail("`" + std::string(name) + "` cannot be a raw identifier", start);
  push_ident(name, true, span_from(start));
  return true;
}

// The body of "..", b".." or c"..", the cursor after the opening quote.
// Escapes are not checked here: the compiler reports bad ones later.
bool TreeLexer::Lexer::quoted_string(std::size_t start, std::string_view unterminated) {
  for (;;) {
    // Everything up to the next quote or backslash is the string's own text.
    const std::size_t stop = src_.find_first_of("\"\\", pos_);
    if (stop == std::string_view::npos) {
      pos_ = src_.size();
      return fail(std::string(unterminated), start);
    }
    pos_ = stop + 1;
    if (src_[stop] == '"') break;
    if (byte() == '\\' || byte() == '"') bump_bytes(1);
  }
  return literal_suffix(start);
}

// A raw string, the cursor on its first `#` or its quote.
bool TreeLexer::Lexer::raw_string(std::size_t start) {
  std::size_t hashes = 0;
  while (byte() == '#') {
    bump_bytes(1);
    ++hashes;
  }
  if (byte() != '"') {
    return fail("found invalid character; only `#` is allowed in raw string delimitation: " +
                    describe_char(peek()),
                start);
  }
  if (hashes > kMaxRawHashes) {
    return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                "but found " + std::to_string(hashes),
                start);
  }
  bump_bytes(1);
  for (;;) {
    const std::size_t quote = src_.find('"', pos_);
    if (quote == std::string_view::npos) {
      bump_bytes(src_.size() - pos_);
      return fail("unterminated raw string", start);
    }
    bump_bytes(quote + 1 - pos_);
    std::size_t closing = 0;
    while (closing < hashes && byte(closing) == '#') ++closing;
    if (closing == hashes) {
      bump_bytes(hashes);
      return literal_suffix(start);
    }
  }
}

// `'a'` is a character, `'a` a lifetime: a joint `'` and the identifier.
bool TreeLexer::Lexer::char_or_lifetime(std::size_t start) {
  const char32_t first = peek(1);
  const bool can_be_lifetime = peek(2) != U'\'' && (starts_ident(first) || is_ascii_digit(first));
  if (!can_be_lifetime) return quoted_char(start, false);

  bump();  // the quote
  const std::size_t name_start = pos_;
  // Raw lifetimes exist from 2021 on; before, `'r#a` is `'r`, `#` and `a`.
  if (edition_2021() && byte() == 'r' && byte(1) == '#' && starts_ident(peek(2))) {
    std::size_t end = pos_ + 2;
    while (end < src_.size()) {
      const Utf8Char c = decode_utf8(src_, end);
      if (!is_ident_continue(c.value)) break;
      end += c.length;
    }
    // `'r#a'` is a character literal with too much in it.
    if (end < src_.size() && src_[end] == '\'') {
      return fail("character literal may only contain one codepoint", start);
    }
    bump_bytes(2);
    const std::size_t raw_start = pos_;
    bump_bytes(end - pos_);
    const std::string_view name = text_from(raw_start);
    if (cannot_be_raw(name)) {
      return fail("`" + std::string(name) + "` cannot be a raw lifetime", start);
    }
    push_lifetime(name, true, start);
    return true;
  }
  bump();  // a digit is taken too, to report it below
  eat_ident_continue();
  if (byte() == '\'') {
    // `'ab'`: a character literal written with several characters.
    return fail("character literal may only contain one codepoint", start);
  }
  const std::string_view name = text_from(name_start);
  if (is_ascii_digit(first)) return fail("lifetimes cannot start with a number", start);
  if (edition_2021() && byte() == '#') {
    return fail("prefix `'" + std::string(name) + "` is unknown", start);
  }
  push_lifetime(name, false, start);
  return true;
}

// 'x' or b'x', the cursor on the opening quote.
bool TreeLexer::Lexer::quoted_char(std::size_t start, bool is_byte) {
  bump();  // the quote
  const std::string_view unterminated =
      is_byte ? "unterminated byte constant" : "unterminated character literal";
  if (byte() == '\'') return fail(is_byte ? "empty byte literal" : "empty character literal", start);
  const std::size_t body_start = pos_;
  if (byte() != '\\' && peek(1) == U'\'') {
    bump();
  } else {
    // Scan to the closing quote; stop at a comment or a line break so that
    // an unterminated literal does not swallow the rest of the file.
    for (;;) {
      if (at_end() || byte() == '/' || (byte() == '\n' && byte(1) != '\'')) {
        return fail(std::string(unterminated), start);
      }
      if (byte() == '\'') break;
      if (byte() == '\\') bump();
      bump();
    }
    const std::string_view body = text_from(body_start);
    if (body.empty() || body[0] != '\\') {
      return fail("character literal may only contain one codepoint", start);
    }
  }
  bump();  // the closing quote
  return literal_suffix(start);
}

// Integer and float literals, with rustc's token boundaries: `1.` is a float,
// `1..2` and `1.foo` start with the integer `1`, and `x.0.1` ends in the
// float `0.1`.
bool TreeLexer::Lexer::number(std::size_t start) {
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
    if (c == '.' && byte(1) != '.' && !starts_ident(peek(1))) {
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

  if (!has_digits) return fail("no valid digits found for number", start);
  if (is_float && base != 10) {
    return fail(std::string(base == 16 ? "hexadecimal" : base == 8 ? "octal" : "binary") +
                    " float literal is not supported",
                start);
  }
  if (base < 10 && max_digit - '0' >= base) {
    return fail("invalid digit for a base " + std::to_string(base) + " literal", start);
  }
  if (empty_exponent) return fail("expected at least one digit in exponent", start);
  return literal_suffix(start);
}

// An identifier directly after a literal is its suffix: `1u8`, `"a"x`.
bool TreeLexer::Lexer::literal_suffix(std::size_t start) {
  if (!at_end() && starts_ident(peek())) {
    const std::size_t suffix_start = pos_;
    bump();
    eat_ident_continue();
    if (text_from(suffix_start) == "_") return fail("underscore literal suffix is not allowed", start);
  }
  push_literal(text_from(start), span_from(start));
  return true;
}

bool TreeLexer::Lexer::punct(std::size_t start) {
  const char c = byte();
  if (edition_ >= Edition::E2024 && c == '#' && (byte(1) == '#' || byte(1) == '"')) {
    // Guarded strings `#"..."#` and runs of `#` are reserved from 2024 on.
    return fail(byte(1) == '"' ? "invalid string literal" : "reserved multi-hash token is forbidden",
                start);
  }
  bump_bytes(1);
  push_punct(c, span_from(start), start);
  return true;
}

bool TreeLexer::Lexer::open_group(char open, std::size_t start) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter_of(open);
  t.span = span_from(start);
  open_.push_back({static_cast<std::uint32_t>(out_->size()), open, start});
  push(t);
  return true;
}

bool TreeLexer::Lexer::close_group(char close, std::size_t start) {
  const char expected_open = open_char(delimiter_of(close));
  if (open_.empty()) return fail(std::string("unexpected closing delimiter `") + close + "`", start);
  const OpenGroup g = open_.back();
  if (g.open != expected_open) {
    return fail(std::string("mismatched closing delimiter `") + close + "`", start);
  }
  open_.pop_back();
  last_punct_ = kNone;
  if (g.head == kCarried) {
    carried_closes_.push_back({static_cast<std::uint32_t>(out_->size()), span_from(start), span_from(g.start)});
    return true;
  }
  Token& head = (*out_)[g.head];
  head.close_span = span_from(start);
  head.entire_span = span_from(g.start);
  head.size = static_cast<std::uint32_t>(out_->size() - g.head - 1);
  last_punct_ = kNone;
  return true;
}

TreeLexer::TreeLexer(std::string_view source, Edition edition, Arena& arena, SourceMap& map)
    : lexer_(std::make_unique<Lexer>(source, edition, arena, map)) {}

TreeLexer::~TreeLexer() = default;

bool TreeLexer::lex_trees(std::vector<Token>& out, std::size_t min_tokens) {
  return lexer_->lex_trees(out, min_tokens, false);
}

bool TreeLexer::lex_trees_at_any_depth(std::vector<Token>& out, std::size_t min_tokens) {
  return lexer_->lex_trees(out, min_tokens, true);
}

std::span<const TreeLexer::CarriedClose> TreeLexer::carried_closes() const {
  return lexer_->carried_closes();
}

std::vector<std::uint32_t> TreeLexer::open_heads() const { return lexer_->open_heads(); }

bool TreeLexer::done() const { return lexer_->done(); }

const std::optional<LexError>& TreeLexer::error() const { return lexer_->error(); }

LexResult lex(std::string_view source, Edition edition, Arena& arena, SourceMap& map) {
  TreeLexer lexer(source, edition, arena, map);
  std::vector<Token> tokens;
  // Pages of a large reservation that stay unused are never touched.
  tokens.reserve(expected_tokens(source));
  if (!lexer.lex_trees(tokens, SIZE_MAX)) return {{}, lexer.error()};
  return {TokenStream(std::move(tokens)), std::nullopt};
}

}  // namespace tfwrap
