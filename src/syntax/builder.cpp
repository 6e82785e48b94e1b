/*
 * Appends tokens to one flat vector in source order, where a group is a head token followed
 * directly by its content. Tokens hold views of their text, so the text made here goes into the
 * arena and passed-in text must already be stable. Each opened group has to be closed, inner ones
 * first, before finish hands the vector to the stream.
 */
#include "syntax/builder.hpp"

#include <cstdio>

namespace tfwrap {

TokenBuilder& TokenBuilder::ident(std::string_view text, SpanId span, IdentForm form) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = text;
  t.raw = form == IdentForm::Raw;
  t.span = span;
  tokens_.push_back(t);
  return *this;
}

TokenBuilder& TokenBuilder::punct(std::string_view chars, SpanId span) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token t;
    t.kind = TokenKind::Punct;
    t.punct = chars[i];
    t.spacing = i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone;
    t.span = span;
    tokens_.push_back(t);
  }
  return *this;
}

TokenBuilder& TokenBuilder::lifetime(std::string_view name, SpanId span) {
  Token tick;
  tick.kind = TokenKind::Punct;
  tick.punct = '\'';
  tick.spacing = Spacing::Joint;
  tick.span = span;
  tokens_.push_back(tick);
  return ident(name, span);
}

std::string escape_string_content(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative and escape them. Other control bytes become two hex digits, so 0x1b gives \x1b.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;  // UTF-8 bytes pass through unchanged
        }
    }
  }
  return out;
}

TokenBuilder& TokenBuilder::literal(std::string_view text, SpanId span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.text = text;
  t.span = span;
  tokens_.push_back(t);
  return *this;
}

TokenBuilder& TokenBuilder::string_literal(std::string_view value, SpanId span) {
  std::string text = "\"";
  text += escape_string_content(value);
  text += '"';
  // The token keeps only a view, so the local string must move into the arena to outlive this
  // call.
  return literal(arena_->store(std::move(text)), span);
}

TokenBuilder& TokenBuilder::token(const Token& tok) {
  tokens_.push_back(tok);
  return *this;
}

TokenBuilder& TokenBuilder::tree(const Token* head) {
  tokens_.insert(tokens_.end(), head, head + head->tree_size());
  return *this;
}

TokenBuilder& TokenBuilder::append(const TokenStream& stream) {
  auto f = stream.flat();
  tokens_.insert(tokens_.end(), f.begin(), f.end());
  return *this;
}

// Returns an index rather than a pointer because later appends can reallocate the vector.
std::size_t TokenBuilder::open_group(Delimiter delim, SpanId open, SpanId close, SpanId entire) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = delim;
  t.span = open;
  t.close_span = close;
  t.entire_span = entire;
  tokens_.push_back(t);
  return tokens_.size() - 1;
}

void TokenBuilder::close_group(std::size_t head) {
  // Counts the tokens after the head, nested content included: a head at index 2 with 6 tokens in
  // the vector gets size 3.
  tokens_[head].size = static_cast<std::uint32_t>(tokens_.size() - head - 1);
}

TokenStream TokenBuilder::finish() && { return TokenStream(std::move(tokens_), source_); }

}  // namespace tfwrap
