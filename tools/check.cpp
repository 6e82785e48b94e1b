#include "check.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "huge_pages.hpp"
#include "render.hpp"
#include "round_trip.hpp"
#include "syntax/builder.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap::cli {

namespace {

/// Trees that must follow a parsed construct in the run before it is taken
/// as parsed from the whole file: the parser looks a few trees ahead, never
/// this many, so what it saw is what the whole file holds there.
constexpr std::size_t kLookahead = 16;

/// No such position (a group head before the window, no open group).
constexpr std::uint32_t kNone = UINT32_MAX;

/// Characters of UTF-8 text: the bytes that are no continuation byte,
/// eight at a time (a module's line is the whole module).
std::size_t count_chars(std::string_view text) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // 10xxxxxx: the high bit set and the next one clear.
    continuations += static_cast<std::size_t>(std::popcount(word & ~(word << 1) & kHigh));
  }
  for (; i < text.size(); ++i) continuations += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuations;
}

/// The lexed file as a window of trees that slides forward. A run may end
/// inside open groups; the cursor then moves into a module's braces
/// (`descend`) and the window hands over the module's items as a level of
/// their own, down to any depth of modules, until the level closes.
class TreeWindow {
 public:
  /// A module the cursor went into: where its content ends once it closed.
  struct Level {
    bool closed = false;
    std::uint32_t end = 0;  // flat position in the window, once closed
    SpanId close_span{};
    SpanId entire_span{};
  };

  TreeWindow(TreeLexer& lexer, SpanId eof, std::size_t run_tokens)
      : lexer_(lexer), eof_(eof), run_tokens_(run_tokens) {}

  /// The trees of the level from the cursor on, as a parser input with the
  /// level's scope and depth.
  [[nodiscard]] ParseInput input() const {
    ParseInput in(stream_.slice(0, level_end()), level_scope(), static_cast<int>(levels_.size()));
    in.reset(pos_);
    return in;
  }
  [[nodiscard]] const TokenStream& stream() const { return stream_; }
  [[nodiscard]] std::uint32_t pos() const { return pos_; }
  void advance_to(std::uint32_t pos) { pos_ = pos; }
  [[nodiscard]] std::size_t depth() const { return levels_.size(); }

  /// True once the whole level is in the window: the file at the top.
  [[nodiscard]] bool level_closed() const { return levels_.empty() ? lexer_.done() : levels_.back().closed; }
  [[nodiscard]] std::uint32_t level_end() const {
    const auto size = static_cast<std::uint32_t>(stream_.flat_size());
    return levels_.empty() || !levels_.back().closed ? size : levels_.back().end;
  }
  [[nodiscard]] SpanId level_scope() const {
    return levels_.empty() || !levels_.back().closed ? eof_ : levels_.back().close_span;
  }
  /// The cursor is past the level's last tree.
  [[nodiscard]] bool at_level_end() const { return pos_ == level_end() && level_closed(); }
  /// The token the level's error reports name after `at`, the level's end.
  [[nodiscard]] SpanId after(std::uint32_t at) const {
    return at < level_end() ? stream_.flat()[at].error_span() : level_scope();
  }

  /// The head of the outermost group from the cursor on that is still open,
  /// a tree of the level; kNone when there is none.
  [[nodiscard]] std::uint32_t first_open_head() const {
    for (const Open& o : open_) {
      if (o.head != kNone && o.head >= pos_) return o.head;
    }
    return kNone;
  }

  /// True when `kLookahead` trees follow flat position `at` in the level,
  /// or the level ends or a group still open comes within them (the parser
  /// cannot look into the group before it is whole).
  [[nodiscard]] bool room_after(std::uint32_t at) const {
    if (level_closed()) return true;
    const std::uint32_t open = first_open_head();
    const auto flat = stream_.flat();
    std::size_t trees = 0;
    for (TreeIterator it(flat.data() + at, flat.data() + level_end()); !it.done() && trees < kLookahead;
         it.next()) {
      if (static_cast<std::uint32_t>(it.get() - flat.data()) == open) return true;
      ++trees;
    }
    return trees == kLookahead;
  }

  /// Moves the cursor into the group whose head is at `head`, a module's
  /// braces.
  void descend(std::uint32_t head) {
    const Token& tok = stream_.flat()[head];
    Level level{.closed = true, .end = head + 1 + tok.size, .close_span = tok.close_span,
                .entire_span = tok.entire_span};
    for (Open& o : open_) {
      if (o.head == head) {
        o.level = static_cast<int>(levels_.size());
        level = Level{};
      }
    }
    levels_.push_back(level);
    pos_ = head + 1;
  }
  /// Leaves the level the cursor is at the end of.
  Level ascend() {
    const Level level = levels_.back();
    levels_.pop_back();
    return level;
  }

  /// Keeps the trees from the cursor on and lexes more after them: at least
  /// a run, and at least as many again as are kept, so that an item larger
  /// than a run is parsed a bounded number of times. False on a lexing error.
  bool grow() {
    const auto kept = stream_.flat().subspan(pos_);
    std::vector<Token> next;
    const std::size_t more = std::max(run_tokens_, 2 * kept.size());
    next.reserve(kept.size() + more + more / 8);
    next.insert(next.end(), kept.begin(), kept.end());
    for (Open& o : open_) o.head = o.head != kNone && o.head >= pos_ ? o.head - pos_ : kNone;
    for (Level& level : levels_) {
      if (level.closed) level.end -= pos_;
    }
    stream_ = TokenStream();  // the old run goes before the next one is lexed
    pos_ = 0;
    const bool ok = lexer_.lex_trees_at_any_depth(next, more);
    if (ok) {
      for (const TreeLexer::CarriedClose& close : lexer_.carried_closes()) close_innermost(next, close);
      for (const std::uint32_t head : lexer_.open_heads()) open_.push_back({head, -1});
      // An open group holds everything after it, as far as the window goes.
      for (const Open& o : open_) {
        if (o.head != kNone) next[o.head].size = static_cast<std::uint32_t>(next.size() - o.head - 1);
      }
    }
    stream_ = TokenStream(std::move(next));
    return ok;
  }

  /// Lexes the rest of the file without keeping it, to find a lexing error.
  bool lex_rest() {
    std::vector<Token> scratch;
    while (!lexer_.done()) {
      scratch.clear();
      if (!lexer_.lex_trees(scratch, run_tokens_)) return false;
    }
    return !lexer_.error();
  }

 private:
  /// A group still open: its head in the window (kNone once the window moved
  /// past it) and the level it is, if the cursor went into it.
  struct Open {
    std::uint32_t head;
    int level;
  };

  void close_innermost(std::vector<Token>& tokens, const TreeLexer::CarriedClose& close) {
    const Open o = open_.back();
    open_.pop_back();
    if (o.head != kNone) {
      Token& head = tokens[o.head];
      head.size = close.at - o.head - 1;
      head.close_span = close.close_span;
      head.entire_span = close.entire_span;
    }
    if (o.level >= 0) {
      levels_[static_cast<std::size_t>(o.level)] =
          Level{.closed = true, .end = close.at, .close_span = close.close_span,
                .entire_span = close.entire_span};
    }
  }

  TreeLexer& lexer_;
  SpanId eof_;
  std::size_t run_tokens_;
  TokenStream stream_;
  std::uint32_t pos_ = 0;
  std::vector<Open> open_;     // outermost first, as the lexer holds them
  std::vector<Level> levels_;  // the modules the cursor is in, outermost first
};

/// The first difference of the printed items (and inner attributes): each
/// is printed and compared with its tokens, spans included, on its own; the
/// text they print as is lexed and compared a segment at a time, as long as
/// the items' tokens are at hand (until the window moves on). A top-level
/// item prints as a line of its own; a module the check goes into prints
/// as one line too, its head, then its items, each spaced from the one
/// before as in the whole line. A segment holds pieces of one level only,
/// so its text has no unmatched braces.
class ItemChecker {
 public:
  ItemChecker(const SourceMap& map, Edition edition) : map_(map), edition_(edition) {}

  /// `source` must stay valid until the next `flush`, and follow the tokens
  /// of the item checked before it since the last `flush`.
  template <class Node>
  void check(const Node& node, std::span<const Token> source, SpanId after) {
    if (tokens_ && modules_.empty()) return;  // the first difference in tokens is reported first
    const TokenStream printed = print_node(node);
    count(source.size(), printed.flat_size());
    if (tokens_) return;
    tokens_ = first_difference(source, printed.flat(), map_, after, Extent::Item);
    if (tokens_ || text_) return;
    if (modules_.empty()) {
      renderer_.reset();
      add_text(printed.flat(), source, after);
      segment_.text += '\n';
    } else {
      add_text(printed.flat(), source, after);
    }
  }

  /// A module the check goes into: `head` holds its outer attributes and
  /// everything up to the braces, whose tokens are `source`; `brace` is
  /// the head of the braces, its size not known yet.
  void enter_module(const ModItem& head, std::span<const Token> source, const Token& brace) {
    const TokenStream printed = print_node(head);
    count(source.size() + 1, printed.flat_size() + 1);
    if (!tokens_) tokens_ = first_difference(source, printed.flat(), map_, brace.error_span(), Extent::Item);
    const bool earlier = tokens_.has_value();  // the head comes before the braces too
    if (!tokens_ && !text_) {
      if (modules_.empty()) renderer_.reset();
      add_text(printed.flat(), source, brace.error_span());
      end_segment();
      std::string ignored;
      renderer_.open(ignored, brace);
    }
    modules_.push_back({.brace = brace, .source_size = 0, .printed_size = 0, .earlier_difference = earlier});
  }

  /// The end of the module entered last: its braces are known now.
  void leave_module(const TreeWindow::Level& level) {
    const Module module = modules_.back();
    modules_.pop_back();
    if (!tokens_ && !text_) {
      end_segment();
      std::string ignored;
      renderer_.close(ignored, module.brace);
      if (modules_.empty()) {
        ++line_;  // the module's line ends
        column_ = 0;
      }
    }
    // The braces come before their content: a length that differs is the
    // first difference, ahead of any found inside.
    if (module.earlier_difference || module.source_size == module.printed_size) return;
    Token source = module.brace;
    source.size = static_cast<std::uint32_t>(module.source_size);
    source.close_span = level.close_span;
    source.entire_span = level.entire_span;
    Token printed = source;
    printed.size = static_cast<std::uint32_t>(module.printed_size);
    tokens_ = first_difference(std::span(&source, 1), std::span(&printed, 1), map_, source.error_span(),
                               Extent::Item);
  }

  /// Lexes the text of the items checked since the last flush and compares
  /// it with their tokens. The last item stays in the segment, its tokens
  /// copied, when the text after it could join its last punct.
  void flush() {
    if (window_items_ == 0 || tokens_ || text_) return;
    if (!modules_.empty() && renderer_.ends_in_joint_punct()) {
      const std::string held_text = segment_.text.substr(last_item_text_);
      const std::vector<Token> held(last_item_.begin(), last_item_.end());
      segment_.text.resize(last_item_text_);
      segment_.end = last_item_.data();
      if (--window_items_ > 0 || !segment_.held.empty()) relex_segment();
      segment_ = Segment{};
      segment_.text = held_text;
      segment_.held = held;
      window_items_ = 0;
      return;
    }
    end_segment();
  }

  /// The difference to report: in tokens first, else in text (a lexing
  /// failure of the printed text is reported at `eof`). After `flush`.
  [[nodiscard]] std::optional<Diagnostic> first(SpanId eof) const {
    if (tokens_) return tokens_;
    if (text_ && text_at_eof_) return Diagnostic{text_->message, span_range(map_, eof, eof)};
    return text_;
  }

 private:
  /// A module the check is in: its braces and the tokens counted in them.
  struct Module {
    Token brace;
    std::size_t source_size;
    std::size_t printed_size;
    bool earlier_difference;  // found before the module: it stays first
  };
  /// Text of one level and the source tokens it prints: copies of tokens
  /// held from an earlier window first, then a run of the window's.
  struct Segment {
    std::string text;
    std::vector<Token> held;
    const Token* begin = nullptr;
    const Token* end = nullptr;
    SpanId after{};
  };

  template <class Node>
  static TokenStream print_node(const Node& node) {
    Arena arena;
    TokenBuilder out(arena, SpanId{});
    print(out, node);
    return std::move(out).finish();
  }

  void count(std::size_t source, std::size_t printed) {
    for (Module& m : modules_) {
      m.source_size += source;
      m.printed_size += printed;
    }
  }

  void add_text(std::span<const Token> printed, std::span<const Token> source, SpanId after) {
    if (window_items_++ == 0) segment_.begin = source.data();
    segment_.end = source.data() + source.size();
    segment_.after = after;
    last_item_ = source;
    last_item_text_ = segment_.text.size();
    renderer_.render(segment_.text, printed);
  }

  void end_segment() {
    if (window_items_ > 0 || !segment_.held.empty()) relex_segment();
    segment_ = Segment{};
    window_items_ = 0;
  }

  void relex_segment() {
    std::span<const Token> source(segment_.begin, segment_.end);
    std::vector<Token> joined;
    if (!segment_.held.empty()) {
      joined = segment_.held;
      joined.insert(joined.end(), source.begin(), source.end());
      source = joined;
    }
    const std::string& text = segment_.text;
    if (!tokens_ && !text_) {
      Arena text_arena;
      SourceMap text_map;
      TreeLexer relexer(text, edition_, text_arena, text_map);
      relexed_.clear();
      if (!relexer.lex_trees(relexed_, SIZE_MAX)) {
        const SourcePos at = relexer.error()->pos;
        const std::uint32_t column = at.line == 1 ? column_ + at.column : at.column;
        text_ = Diagnostic{"printed source does not lex: " + relexer.error()->message + " at its " +
                               std::to_string(line_ + at.line - 1) + ":" + std::to_string(column),
                           {}};
        text_at_eof_ = true;
      } else {
        text_ = first_relex_difference(source, relexed_, map_, segment_.after, Extent::Item);
      }
    }
    // Where the next segment starts in the printed text.
    const void* newline = memrchr(text.data(), '\n', text.size());  // a module's line has none
    const std::size_t last_line =
        newline == nullptr ? std::string::npos : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
    const std::string_view tail = last_line == std::string::npos ? std::string_view(text)
                                                                 : std::string_view(text).substr(last_line + 1);
    const auto chars = static_cast<std::uint32_t>(count_chars(tail));
    line_ += static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
    column_ = last_line == std::string::npos ? column_ + chars : chars;
  }

  const SourceMap& map_;
  Edition edition_;
  std::optional<Diagnostic> tokens_;
  std::optional<Diagnostic> text_;
  bool text_at_eof_ = false;
  std::vector<Module> modules_;
  LineRenderer renderer_;
  // Where the segment starts in the printed text: line, and characters
  // before it on that line.
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 0;
  Segment segment_;
  std::size_t window_items_ = 0;  // pieces in the segment with the window's tokens
  std::span<const Token> last_item_;
  std::size_t last_item_text_ = 0;
  std::vector<Token> relexed_;  // kept from segment to segment for its storage
};

/// Flat tokens of the inner attribute that `flat` starts with: `#`, `!` and
/// the bracket group, the three trees the parser takes.
std::size_t inner_attribute_size(std::span<const Token> flat) {
  std::size_t size = 0;
  for (int tree = 0; tree < 3 && size < flat.size(); ++tree) size += flat[size].tree_size();
  return std::min(size, flat.size());
}

Diagnostic diagnostic_of(const Error& error, const SourceMap& map) {
  return Diagnostic{error.message, span_range(map, error.first, error.last)};
}

/// The head of a module at the cursor whose braces are the open group at
/// `brace`: its outer attributes, visibility, `unsafe`, `mod` and name, as
/// the item parser reads them; nullopt for any other item.
std::optional<ModItem> module_head_before(ParseInput in, std::uint32_t brace) {
  if (in.depth() > kMaxNestingDepth) return std::nullopt;  // the item parser's error
  auto attrs = parse_outer_attributes(in);
  if (!attrs) return std::nullopt;
  auto vis = parse_visibility(in);
  if (!vis) return std::nullopt;
  ModItem head;
  head.attrs = std::move(*attrs);
  head.vis = std::move(*vis);
  if (const Token* t = in.eat_keyword("unsafe")) head.unsafe_kw = *t;
  if (!in.at_keyword("mod") || !in.at_ident(1)) return std::nullopt;
  head.mod_kw = *in.bump();
  head.name = *in.bump();
  if (in.position() != brace || !in.at_group(Delimiter::Brace)) return std::nullopt;
  return head;
}

}  // namespace

CheckReport check_file(const SourceFile& file, Edition edition, std::size_t run_tokens) {
  CheckReport report;
  Arena arena;
  SourceMap map;
  const SpanId eof = map.add({file.end_pos(), file.end_pos()});
  // The map holds every span of the file; the tokens come in runs.
  reserve_spans_on_huge_pages(map, file.text());
  TreeLexer lexer(file.text(), edition, arena, map);
  TreeWindow window(lexer, eof, std::max<std::size_t>(run_tokens, 1));
  ItemChecker checker(map, edition);

  // Parses one construct at the cursor with `parse`, growing the window
  // until the construct and the trees the parser may have looked at lie
  // inside it. Then hands it to `take` with its tokens and moves on.
  std::optional<Error> parse_error;
  const auto grow = [&] {
    checker.flush();  // growing replaces the window's tokens: the segment is checked first
    return window.grow();
  };
  const auto step = [&](auto&& parse, auto&& take) {
    for (;;) {
      if (!window.room_after(window.pos()) && !grow()) return false;
      ParseInput in = window.input();
      auto parsed = parse(in);
      const std::uint32_t end = in.position();
      // An item that takes in a group still open is not whole yet.
      const std::uint32_t open = window.first_open_head();
      const bool settled =
          parsed ? end <= open && (open != kNone || window.room_after(end)) : window.level_closed();
      if (!settled) {
        if (!grow()) return false;
        continue;
      }
      if (!parsed) {
        parse_error = parsed.error();
        return false;
      }
      const std::uint32_t begin = window.pos();
      const auto flat = window.stream().flat();
      take(*parsed, flat.subspan(begin, end - begin), window.after(end));
      window.advance_to(end);
      return true;
    }
  };
  // Inner attributes, at the start of the file or of a module the check goes into.
  const auto inner_attributes = [&] {
    return step([](ParseInput& in) { return parse_inner_attributes(in); },
                [&](const Attributes& attrs, std::span<const Token> source, SpanId after) {
                  // At the top, each inner attribute is a line of its own, as the tool prints them.
                  std::size_t at = 0;
                  for (const Attribute& attr : attrs) {
                    const std::size_t size = inner_attribute_size(source.subspan(at));
                    const SpanId next = at + size < source.size() ? source[at + size].error_span() : after;
                    checker.check(attr, source.subspan(at, size), next);
                    at += size;
                  }
                });
  };
  // Goes into the module at the cursor when its braces are still open: its
  // items then come a window at a time like the file's.
  const auto enter_module = [&] {
    const std::uint32_t brace = window.first_open_head();
    // `mod name {` first, cheaply: most open groups are functions' bodies.
    const auto flat_before = window.stream().flat();
    if (brace == kNone || brace < window.pos() + 2 || !flat_before[brace - 1].is_ident() ||
        !flat_before[brace - 2].is_keyword("mod")) {
      return false;
    }
    std::optional<ModItem> head = module_head_before(window.input(), brace);
    if (!head) return false;
    const auto flat = window.stream().flat();
    checker.enter_module(*head, flat.subspan(window.pos(), brace - window.pos()), flat[brace]);
    count_item(report.stats, Item{std::move(*head)});
    window.descend(brace);
    return true;
  };

  bool ok = inner_attributes();
  while (ok) {
    // A level that has no tree at the cursor yet may still get one.
    while (ok && window.pos() == window.level_end() && !window.level_closed()) ok = grow();
    if (!ok) break;
    if (window.at_level_end()) {
      if (window.depth() == 0) break;
      checker.leave_module(window.ascend());
      continue;
    }
    if (enter_module()) {
      ok = inner_attributes();
      continue;
    }
    ok = step([](ParseInput& in) { return parse_item_at(in); },
              [&](const Item& item, std::span<const Token> source, SpanId after) {
                count_item(report.stats, item);
                checker.check(item, source, after);
              });
  }
  if (!ok && !lexer.error()) window.lex_rest();
  if (lexer.error()) {
    report.lex_error = lexer.error();
    return report;
  }
  if (parse_error) {
    report.problem = diagnostic_of(*parse_error, map);
    return report;
  }
  checker.flush();
  report.parsed = true;
  report.problem = checker.first(eof);
  return report;
}

}  // namespace tfwrap::cli
