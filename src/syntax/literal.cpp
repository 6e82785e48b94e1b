#include "syntax/literal.hpp"

#include <cstddef>

#include "syntax/unicode_xid.hpp"
#include "syntax/utf8.hpp"

namespace tfwrap {

namespace {

/// A literal split into its pieces: what is between the quotes (or the
/// digits of a number) and the suffix.
struct LiteralParts {
  LiteralKind kind = LiteralKind::Invalid;
  std::string_view body;
  std::string_view suffix;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// An empty suffix, or one that is an identifier (never a raw one, never `_`).
bool is_valid_suffix(std::string_view s) {
  if (s == "_") return false;
  std::size_t i = 0;
  bool first = true;
  while (i < s.size()) {
    const Utf8Char c = decode_utf8(s, i);
    if (c.length == 0) return false;
    if (first ? !is_ident_start(c.value) : !is_ident_continue(c.value)) return false;
    first = false;
    i += c.length;
  }
  return true;
}

LiteralParts with_suffix(LiteralKind kind, std::string_view body, std::string_view suffix) {
  if (!is_valid_suffix(suffix)) return {};
  return {kind, body, suffix};
}

/// `text[open]` is the opening quote of an escaped (non-raw) literal.
LiteralParts split_quoted(std::string_view text, std::size_t open, LiteralKind kind) {
  const char quote = text[open];
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;  // the escaped character can never close the literal
    } else if (text[i] == quote) {
      return with_suffix(kind, text.substr(open + 1, i - open - 1), text.substr(i + 1));
    }
  }
  return {};
}

/// `text[start]` is the first `#` or the quote of a raw literal.
LiteralParts split_raw(std::string_view text, std::size_t start, LiteralKind kind) {
  std::size_t hashes = 0;
  while (start + hashes < text.size() && text[start + hashes] == '#') ++hashes;
  const std::size_t open = start + hashes;
  if (open >= text.size() || text[open] != '"') return {};
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::size_t n = 0;
    while (n < hashes && i + 1 + n < text.size() && text[i + 1 + n] == '#') ++n;
    if (n == hashes) {
      return with_suffix(kind, text.substr(open + 1, i - open - 1), text.substr(i + 1 + hashes));
    }
  }
  return {};
}

/// Digits of a number literal (an optional leading `-` included), then the
/// suffix. Integers in base 2, 8, 16 never become floats.
LiteralParts split_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size() || !is_digit(text[i])) return {};

  if (text[i] == '0' && i + 1 < text.size() &&
      (text[i + 1] == 'x' || text[i + 1] == 'o' || text[i + 1] == 'b')) {
    const int base = text[i + 1] == 'x' ? 16 : text[i + 1] == 'o' ? 8 : 2;
    std::size_t j = i + 2;
    bool any_digit = false;
    for (; j < text.size(); ++j) {
      const int v = hex_value(text[j]);
      if (text[j] == '_') continue;
      if (v < 0 || v >= base) break;
      any_digit = true;
    }
    if (!any_digit) return {};
    return with_suffix(LiteralKind::Integer, text.substr(0, j), text.substr(j));
  }

  std::size_t j = i;
  const auto skip_decimal = [&] {
    while (j < text.size() && (is_digit(text[j]) || text[j] == '_')) ++j;
  };
  skip_decimal();
  bool is_float = false;
  if (j < text.size() && text[j] == '.') {
    if (j + 1 == text.size()) {
      return {LiteralKind::Float, text, {}};  // `1.`
    }
    if (!is_digit(text[j + 1])) return {};
    ++j;
    skip_decimal();
    is_float = true;
  }
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
    // An exponent needs a digit after the optional sign and underscores;
    // otherwise the `e` begins the suffix.
    std::size_t k = j + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    while (k < text.size() && text[k] == '_') ++k;
    if (k < text.size() && is_digit(text[k])) {
      j = k;
      skip_decimal();
      is_float = true;
    }
  }
  const std::string_view suffix = text.substr(j);
  if (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128") is_float = true;
  return with_suffix(is_float ? LiteralKind::Float : LiteralKind::Integer, text.substr(0, j),
                     suffix);
}

/// A character literal holds exactly one character or one escape.
LiteralParts check_single_char(LiteralParts parts) {
  if (parts.body.empty()) return {};
  if (parts.body[0] == '\\') return parts.body.size() >= 2 ? parts : LiteralParts{};
  const Utf8Char c = decode_utf8(parts.body, 0);
  if (c.length != parts.body.size()) return {};
  return parts;
}

LiteralParts split_literal(std::string_view text) {
  if (text.empty()) return {};
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  const auto is_raw_start = [&](std::size_t k) { return at(k) == '"' || at(k) == '#'; };
  switch (text[0]) {
    case '"':
      return split_quoted(text, 0, LiteralKind::Str);
    case '\'':
      return check_single_char(split_quoted(text, 0, LiteralKind::Char));
    case 'r':
      if (is_raw_start(1)) return split_raw(text, 1, LiteralKind::RawStr);
      return {};
    case 'b':
      if (at(1) == '"') return split_quoted(text, 1, LiteralKind::ByteStr);
      if (at(1) == '\'') return check_single_char(split_quoted(text, 1, LiteralKind::Byte));
      if (at(1) == 'r' && is_raw_start(2)) return split_raw(text, 2, LiteralKind::RawByteStr);
      return {};
    case 'c':
      if (at(1) == '"') return split_quoted(text, 1, LiteralKind::CStr);
      if (at(1) == 'r' && is_raw_start(2)) return split_raw(text, 2, LiteralKind::RawCStr);
      return {};
    default:
      return split_number(text);
  }
}

/// Resolves the escape that starts at `body[i]` (a backslash) in a string or
/// character literal and moves `i` past it. Returns false for an escape the
/// language does not have.
bool resolve_escape(std::string_view body, std::size_t& i, std::string& out) {
  if (i + 1 >= body.size()) return false;
  const char c = body[i + 1];
  i += 2;
  switch (c) {
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case '\\': out += '\\'; return true;
    case '0': out += '\0'; return true;
    case '\'': out += '\''; return true;
    case '"': out += '"'; return true;
    case 'x': {
      if (i + 2 > body.size()) return false;
      const int hi = hex_value(body[i]);
      const int lo = hex_value(body[i + 1]);
      if (hi < 0 || lo < 0 || hi > 7) return false;  // `\x` stops at 0x7F
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
      return true;
    }
    case 'u': {
      if (i >= body.size() || body[i] != '{') return false;
      ++i;
      char32_t value = 0;
      int digits = 0;
      for (; i < body.size() && body[i] != '}'; ++i) {
        if (body[i] == '_') {
          if (digits == 0) return false;  // `\u{_1}` is not an escape
          continue;
        }
        const int v = hex_value(body[i]);
        if (v < 0 || ++digits > 6) return false;
        value = value * 16 + static_cast<char32_t>(v);
      }
      if (i >= body.size() || digits == 0) return false;
      ++i;  // the `}`
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
      append_utf8(out, value);
      return true;
    }
    default:
      return false;
  }
}

bool is_continuation_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::string> escaped_string_value(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '\\') {
      // Line continuation: the break and the whitespace after it vanish.
      const std::size_t next = i + 1;
      if (next < body.size() && (body[next] == '\n' ||
                                 (body[next] == '\r' && next + 1 < body.size() &&
                                  body[next + 1] == '\n'))) {
        i = next;
        while (i < body.size() && is_continuation_space(body[i])) ++i;
        continue;
      }
      if (!resolve_escape(body, i, out)) return std::nullopt;
    } else if (c == '\r') {
      // Source line breaks are LF; a CR is only accepted as part of CRLF.
      if (i + 1 >= body.size() || body[i + 1] != '\n') return std::nullopt;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::optional<std::string> raw_string_value(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      if (i + 1 >= body.size() || body[i + 1] != '\n') return std::nullopt;
      continue;  // CRLF reads as LF
    }
    out += body[i];
  }
  return out;
}

}  // namespace

LiteralInfo classify_literal(std::string_view text) {
  const LiteralParts parts = split_literal(text);
  if (parts.kind == LiteralKind::Invalid) return {};
  return {parts.kind, parts.suffix};
}

std::optional<std::string> string_literal_value(std::string_view text) {
  const LiteralParts parts = split_literal(text);
  if (parts.kind == LiteralKind::Str) return escaped_string_value(parts.body);
  if (parts.kind == LiteralKind::RawStr) return raw_string_value(parts.body);
  return std::nullopt;
}

}  // namespace tfwrap
