/*
 * Turns a token sequence into a line-based text listing by handing a visitor to walk, which
 * reports tokens and group boundaries to it. Each callback appends one finished line to a shared
 * string, which is moved out once the walk is done.
 */
#include "token_dump.hpp"

#include "syntax/walk.hpp"

namespace tfwrap::cli {

namespace {

/// A delimiter as the dump names it: its character, or `none`.
std::string delimiter_text(char c) { return c != 0 ? std::string(1, c) : std::string("none"); }

void position(std::string& out, const SourceMap& map, SpanId id) {
  SourcePos p;
  // An id the map does not know keeps the default position instead of being looked up.
  if (map.contains(id)) p = map.range(id).begin;
  out += std::to_string(p.line) + ":" + std::to_string(p.column) + " ";
}

/// One line per token and one per group end, each behind its position.
class Dump {
 public:
  explicit Dump(const SourceMap& map) : map_(map) {}

  void token(const Token& t) {
    position(out_, map_, t.span);
    switch (t.kind) {
      case TokenKind::Ident:
        out_ += t.raw ? "ident r#" : "ident ";
        out_ += t.text;
        break;
      case TokenKind::Punct:
        out_ += "punct ";
        out_ += t.punct;
        if (t.spacing == Spacing::Joint) out_ += " joint";
        break;
      case TokenKind::Literal:
        out_ += "literal ";
        out_ += t.text;
        break;
      case TokenKind::Group:
        break;
    }
    out_ += '\n';
  }
  void open(const Token& head) {
    position(out_, map_, head.span);
    out_ += "open " + delimiter_text(open_char(head.delimiter)) + '\n';
  }
  // Takes the group's opening token again, since that one token carries both the delimiter and the
  // closing span.
  void close(const Token& head) {
    position(out_, map_, head.close_span);
    out_ += "close " + delimiter_text(close_char(head.delimiter)) + '\n';
  }

  std::string take() && { return std::move(out_); }

 private:
  // Held by reference, so the map must outlive the Dump.
  const SourceMap& map_;
  std::string out_;
};

}  // namespace

std::string dump_tokens(std::span<const Token> flat, const SourceMap& map) {
  Dump dump(map);
  walk(flat, dump);
  return std::move(dump).take();
}

}  // namespace tfwrap::cli
