#include "token_dump.hpp"

#include <vector>

namespace tfwrap::cli {

namespace {

std::string_view open_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Bracket: return "[";
    case Delimiter::Brace: return "{";
    case Delimiter::None: break;
  }
  return "none";
}

std::string_view close_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Bracket: return "]";
    case Delimiter::Brace: return "}";
    case Delimiter::None: break;
  }
  return "none";
}

void position(std::string& out, const SourceMap& map, SpanId id) {
  SourcePos p;
  if (map.contains(id)) p = map.range(id).begin;
  out += std::to_string(p.line) + ":" + std::to_string(p.column) + " ";
}

}  // namespace

std::string dump_tokens(std::span<const Token> flat, const SourceMap& map) {
  std::string out;
  struct Open {
    std::size_t end;
    const Token* head;
  };
  std::vector<Open> open;  // explicit: nesting can be deep
  const auto close_groups_before = [&](std::size_t i) {
    while (!open.empty() && open.back().end <= i) {
      position(out, map, open.back().head->close_span);
      out += "close ";
      out += close_text(open.back().head->delimiter);
      out += '\n';
      open.pop_back();
    }
  };
  for (std::size_t i = 0; i < flat.size(); ++i) {
    close_groups_before(i);
    const Token& t = flat[i];
    position(out, map, t.span);
    switch (t.kind) {
      case TokenKind::Ident:
        out += t.raw ? "ident r#" : "ident ";
        out += t.text;
        break;
      case TokenKind::Punct:
        out += "punct ";
        out += t.punct;
        if (t.spacing == Spacing::Joint) out += " joint";
        break;
      case TokenKind::Literal:
        out += "literal ";
        out += t.text;
        break;
      case TokenKind::Group:
        out += "open ";
        out += open_text(t.delimiter);
        open.push_back({i + t.tree_size(), &t});
        break;
    }
    out += '\n';
  }
  close_groups_before(flat.size());
  return out;
}

}  // namespace tfwrap::cli
