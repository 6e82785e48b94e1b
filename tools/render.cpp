#include "render.hpp"

#include <initializer_list>

#include "syntax/walk.hpp"

namespace tfwrap::cli {

namespace {

bool is_word(const Token& t) { return t.is_ident() || t.is_literal(); }

/// Keywords that start or join constructs rather than name things: `use ::a`,
/// `if (x)`, `in (a, b)` read better with their space. Path keywords (`self`,
/// `Self`, `super`, `crate`) and `pub` (for `pub(crate)`) are not among them.
bool is_structural_keyword(const Token& t) {
  if (!t.is_ident() || t.raw) return false;
  // Grouped by length, so that a name is compared with a few words at most.
  const std::string_view w = t.text;
  const auto any = [&](std::initializer_list<std::string_view> words) {
    for (const std::string_view k : words) {
      if (w == k) return true;
    }
    return false;
  };
  switch (w.size()) {
    case 2: return any({"as", "fn", "if", "in"});
    case 3: return any({"dyn", "for", "let", "mod", "mut", "ref", "use"});
    case 4: return any({"else", "enum", "impl", "loop", "move", "type"});
    case 5: return any({"async", "await", "break", "const", "match", "trait", "union", "where", "while", "yield"});
    case 6: return any({"extern", "return", "static", "struct", "unsafe"});
    case 8: return any({"continue"});
    default: return false;
  }
}

/// Appends tokens and decides the space before each from the token written
/// last. Groups without delimiters are transparent: they change nothing.
class LineWriter {
 public:
  /// `level` holds `cur` and the trees around it.
  void token(const Token& cur, std::span<const Token> level) {
    const Token* next = next_tree(level, cur);
    if (space_before(cur, next)) *out_ += ' ';
    glue_next_ = false;
    if (cur.is_ident()) {
      if (cur.raw) *out_ += "r#";
      *out_ += cur.text;
      last_ = Last::Ident;
      last_ident_ = &cur;
    } else if (cur.is_literal()) {
      *out_ += cur.text;
      last_ = Last::Literal;
    } else {
      *out_ += cur.punct;
      // After `::` a path continues: `a::b`, `::<T>`, `::{a, b}`, `::*`.
      glue_next_ = after_path_colons(cur) || joins_member_access(cur, next);
      last_ = Last::Punct;
      last_punct_ = cur.punct;
      last_spacing_ = cur.spacing;
    }
  }

  void open(const Token& head) {
    if (head.delimiter == Delimiter::None) return;
    if (space_before(head, nullptr)) *out_ += ' ';
    glue_next_ = false;
    *out_ += open_char(head.delimiter);
    last_ = Last::Open;
    last_delimiter_ = head.delimiter;
  }

  void close(const Token& head) {
    const Delimiter d = head.delimiter;
    if (d == Delimiter::None) return;
    const bool empty = last_ == Last::Open;
    if (!empty && d == Delimiter::Brace) *out_ += ' ';
    glue_next_ = false;
    *out_ += close_char(d);
    last_ = Last::Close;
  }

  /// Appends to `out`.
  explicit LineWriter(std::string& out) : out_(&out) {}
  /// Appends to `out` from now on, spacing the next token from the last.
  void write_to(std::string& out) { out_ = &out; }
  [[nodiscard]] bool ends_in_joint_punct() const {
    return last_ == Last::Punct && last_spacing_ == Spacing::Joint;
  }

 private:
  enum class Last : unsigned char { Nothing, Open, Close, Ident, Literal, Punct };

  [[nodiscard]] bool after_path_colons(const Token& cur) const {
    return cur.punct == ':' && last_ == Last::Punct && last_punct_ == ':' &&
           last_spacing_ == Spacing::Joint;
  }

  /// `a.b`, `f().g`, `t.0`: an alone `.` after a name or a group and before
  /// a word joins both sides. After a literal it would not (`1 . 0` is not
  /// `1.0`).
  [[nodiscard]] bool joins_member_access(const Token& cur, const Token* next) const {
    return cur.punct == '.' && cur.spacing == Spacing::Alone &&
           (last_ == Last::Ident || last_ == Last::Close) && next != nullptr && is_word(*next);
  }

  [[nodiscard]] bool space_before(const Token& cur, const Token* next) const {
    if (glue_next_) {
      // No punct here: `::<` and `::*` are glued by the joint `:` alone. After
      // an alone `:` a `<` keeps its space, or it would lex back joint
      // (`$a:tt) :: < $b:tt` in a macro).
      const bool path_piece =
          cur.is_ident() || cur.is_group(Delimiter::Brace) || cur.is_literal();
      if (path_piece) return false;
    }
    const bool comma_like = cur.is_punct(',') || cur.is_punct(';');
    // `x?`, `f()?` and `x: u8`: a name or a group cannot join a punct, and
    // a punct's own spacing depends only on what follows it.
    const bool after_word_or_group =
        comma_like || cur.is_punct('?') || (cur.is_punct(':') && cur.spacing == Spacing::Alone);
    switch (last_) {
      case Last::Nothing:
        return false;
      case Last::Open:
        return last_delimiter_ == Delimiter::Brace;
      case Last::Punct:
        if (last_spacing_ == Spacing::Joint) {
          // `'` joins the name of a lifetime; other joint puncts join the
          // next punct, except where `//` or `/*` would start a comment.
          if (last_punct_ == '\'') return !cur.is_ident();
          if (!cur.is_punct()) return true;
          return last_punct_ == '/' && (cur.punct == '/' || cur.punct == '*');
        }
        if ((last_punct_ == '#' || last_punct_ == '!') &&
            (cur.is_group(Delimiter::Bracket) || cur.is_group(Delimiter::Parenthesis))) {
          return false;
        }
        // `$x` in macro rules; any alone punct but `'` could join a name.
        return !(last_punct_ == '$' && cur.is_ident());
      case Last::Ident: {
        if (after_word_or_group) return false;
        const bool names = !is_structural_keyword(*last_ident_);
        if (names && cur.is_group(Delimiter::Parenthesis)) return false;  // `f(x)`
        if (names && cur.is_punct(':') && cur.spacing == Spacing::Joint && next != nullptr &&
            next->is_punct(':')) {
          return false;  // `a::b`
        }
        if (cur.is_punct('!') && cur.spacing == Spacing::Alone && next != nullptr &&
            (next->is_group() || last_ident_->is_keyword("macro_rules"))) {
          return false;  // `m!(...)`, `macro_rules! m`
        }
        return !joins_member_access(cur, next);
      }
      case Last::Literal:
        return !comma_like;
      case Last::Close:
        return !after_word_or_group && !joins_member_access(cur, next);
    }
    return true;
  }

  std::string* out_;
  Last last_ = Last::Nothing;
  Delimiter last_delimiter_ = Delimiter::None;
  char last_punct_ = 0;
  Spacing last_spacing_ = Spacing::Alone;
  const Token* last_ident_ = nullptr;  // set while `last_` is Ident
  bool glue_next_ = false;
};

}  // namespace

std::string render_tokens(std::span<const Token> flat) {
  std::string out;
  out.reserve(flat.size() * 6);
  append_rendered(out, flat);
  return out;
}

void append_rendered(std::string& out, std::span<const Token> flat) {
  LineWriter writer(out);
  walk(flat, writer);
}

struct LineRenderer::Writer : LineWriter {
  using LineWriter::LineWriter;
};

LineRenderer::LineRenderer() : writer_(std::make_unique<Writer>(scratch_)) {}
LineRenderer::~LineRenderer() = default;

void LineRenderer::reset() { *writer_ = Writer(scratch_); }

void LineRenderer::render(std::string& out, std::span<const Token> flat) {
  writer_->write_to(out);
  walk(flat, *writer_);
}

void LineRenderer::open(std::string& out, const Token& head) {
  writer_->write_to(out);
  writer_->open(head);
}

void LineRenderer::close(std::string& out, const Token& head) {
  writer_->write_to(out);
  writer_->close(head);
}

bool LineRenderer::ends_in_joint_punct() const { return writer_->ends_in_joint_punct(); }

std::string render_lines(std::span<const TokenStream> lines) {
  std::string text;
  for (const TokenStream& line : lines) {
    text += render_tokens(line.flat());
    text += '\n';
  }
  return text;
}

}  // namespace tfwrap::cli
