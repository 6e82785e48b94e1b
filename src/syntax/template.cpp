#include "syntax/template.hpp"

#include <vector>

namespace tfwrap {

namespace {

bool ident_char(char c) {
  return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

bool group_char(char c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

void emit_template(TokenBuilder& out, std::string_view code, std::span<const TokenStream> holes) {
  const SpanId at = out.call_site();
  // Groups nest a few levels; their heads wait here for their close.
  std::vector<std::size_t> open;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    const std::size_t start = i;
    if (c == ' ' || c == '\n') {
      ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      Token like;
      like.kind = TokenKind::Group;
      like.delimiter = delimiter_of(c);
      like.span = like.close_span = like.entire_span = at;
      open.push_back(out.open_group_like(like));
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      out.close_group(open.back());
      open.pop_back();
      ++i;
    } else if (c == '$') {
      out.append(holes[static_cast<std::size_t>(code[i + 1] - '0')]);
      i += 2;
    } else if (c == '"') {
      for (++i; code[i] != '"'; ++i) {
        if (code[i] == '\\') ++i;
      }
      out.literal(code.substr(start, ++i - start), at);
    } else if (c >= '0' && c <= '9') {
      while (i < code.size() && ident_char(code[i])) ++i;
      out.literal(code.substr(start, i - start), at);
    } else if (ident_char(c)) {
      while (i < code.size() && ident_char(code[i])) ++i;
      out.ident(code.substr(start, i - start), at);
    } else if (c == '\'' && i + 1 < code.size() && ident_char(code[i + 1])) {
      for (++i; i < code.size() && ident_char(code[i]); ++i) {
      }
      out.lifetime(code.substr(start + 1, i - start - 1), at);
    } else {
      // A run of punctuation, joint up to its last character.
      while (i < code.size() && code[i] != ' ' && code[i] != '\n' && !ident_char(code[i]) &&
             !group_char(code[i]) && code[i] != '"' && code[i] != '$') {
        // A lifetime after punctuation (`&'a`) starts a token of its own.
        if (code[i] == '\'' && i > start && i + 1 < code.size() && ident_char(code[i + 1])) break;
        ++i;
      }
      out.punct(code.substr(start, i - start), at);
    }
  }
}

}  // namespace tfwrap
