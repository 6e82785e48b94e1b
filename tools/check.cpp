#include "check.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "render.hpp"
#include "round_trip.hpp"
#include "syntax/builder.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap::cli {

namespace {

/// Tokens lexed at a time. A run of 64 Ki tokens (3 MiB) keeps the check's
/// memory small next to the source, and costs one extra parse of an item
/// per run at most.
constexpr std::size_t kRunTokens = std::size_t{1} << 16;

/// Trees that must follow a parsed construct in the run before it is taken
/// as parsed from the whole file: the parser looks a few trees ahead, never
/// this many, so what it saw is what the whole file holds there.
constexpr std::size_t kLookahead = 16;

/// The lexed file as a window of whole top-level trees that slides forward.
class TreeWindow {
 public:
  TreeWindow(TreeLexer& lexer, SpanId eof) : lexer_(lexer), eof_(eof) {}

  /// The trees from the cursor on, as a parser input with the file's scope.
  [[nodiscard]] ParseInput input() const {
    ParseInput in(stream_, eof_);
    in.reset(pos_);
    return in;
  }
  [[nodiscard]] const TokenStream& stream() const { return stream_; }
  [[nodiscard]] std::uint32_t pos() const { return pos_; }
  void advance_to(std::uint32_t pos) { pos_ = pos; }
  [[nodiscard]] bool lexed_all() const { return lexer_.done(); }
  [[nodiscard]] bool at_end() const { return pos_ == stream_.flat_size() && lexer_.done(); }

  /// True when `kLookahead` trees follow flat position `at`, or the file
  /// ends within them.
  [[nodiscard]] bool room_after(std::uint32_t at) const {
    if (lexer_.done()) return true;
    const auto flat = stream_.flat();
    std::size_t trees = 0;
    for (TreeIterator it(flat.data() + at, flat.data() + flat.size()); !it.done() && trees < kLookahead;
         it.next()) {
      ++trees;
    }
    return trees == kLookahead;
  }

  /// Keeps the trees from the cursor on and lexes more after them: at least
  /// a run, and at least as many again as are kept, so that an item larger
  /// than a run is parsed a bounded number of times. False on a lexing error.
  bool grow() {
    const auto kept = stream_.flat().subspan(pos_);
    std::vector<Token> next;
    const std::size_t more = std::max(kRunTokens, 2 * kept.size());
    next.reserve(kept.size() + more + more / 8);
    next.insert(next.end(), kept.begin(), kept.end());
    stream_ = TokenStream();  // the old run goes before the next one is lexed
    const bool ok = lexer_.lex_trees(next, more);
    stream_ = TokenStream(std::move(next));
    pos_ = 0;
    return ok;
  }

  /// Lexes the rest of the file without keeping it, to find a lexing error.
  bool lex_rest() {
    std::vector<Token> scratch;
    while (!lexer_.done()) {
      scratch.clear();
      if (!lexer_.lex_trees(scratch, kRunTokens)) return false;
    }
    return !lexer_.error();
  }

 private:
  TreeLexer& lexer_;
  SpanId eof_;
  TokenStream stream_;
  std::uint32_t pos_ = 0;
};

/// The first difference of the printed items (and inner attributes): each
/// is printed and compared with its tokens, spans included, on its own; the
/// text they print as is lexed and compared a batch of items at a time, as
/// long as the items' tokens are at hand (until the window moves on).
class ItemChecker {
 public:
  ItemChecker(const SourceMap& map, Edition edition) : map_(map), edition_(edition) {}

  /// `source` must stay valid until the next `flush`, and follow the tokens
  /// of the item checked before it since the last `flush`.
  template <class Node>
  void check(const Node& node, std::span<const Token> source, SpanId after) {
    if (tokens_) return;  // the first difference in tokens is reported first
    Arena arena;
    TokenBuilder out(arena, SpanId{});
    print(out, node);
    const TokenStream printed = std::move(out).finish();
    tokens_ = first_difference(source, printed.flat(), map_, after, Extent::Item);
    if (tokens_ || text_) return;
    if (batch_items_ == 0) batch_begin_ = source.data();
    batch_end_ = source.data() + source.size();
    batch_after_ = after;
    append_rendered(text_batch_, printed.flat());
    text_batch_ += '\n';
    ++batch_items_;
  }

  /// Lexes the text of the items checked since the last flush and compares
  /// it with their tokens.
  void flush() {
    if (batch_items_ == 0) return;
    const std::span<const Token> source(batch_begin_, batch_end_);
    batch_items_ = 0;
    if (tokens_ || text_) return;
    Arena text_arena;
    SourceMap text_map;
    TreeLexer relexer(text_batch_, edition_, text_arena, text_map);
    relexed_.clear();
    if (!relexer.lex_trees(relexed_, SIZE_MAX)) {
      const SourcePos at = relexer.error()->pos;
      text_ = Diagnostic{"printed source does not lex: " + relexer.error()->message + " at its " +
                             std::to_string(line_ + at.line - 1) + ":" + std::to_string(at.column),
                         {}};
      text_at_eof_ = true;
    } else {
      text_ = first_relex_difference(source, relexed_, map_, batch_after_, Extent::Item);
    }
    line_ += static_cast<std::uint32_t>(std::count(text_batch_.begin(), text_batch_.end(), '\n'));
    text_batch_.clear();
  }

  /// The difference to report: in tokens first, else in text (a lexing
  /// failure of the printed text is reported at `eof`). After `flush`.
  [[nodiscard]] std::optional<Diagnostic> first(SpanId eof) const {
    if (tokens_) return tokens_;
    if (text_ && text_at_eof_) return Diagnostic{text_->message, span_range(map_, eof, eof)};
    return text_;
  }

 private:
  const SourceMap& map_;
  Edition edition_;
  std::optional<Diagnostic> tokens_;
  std::optional<Diagnostic> text_;
  bool text_at_eof_ = false;
  std::uint32_t line_ = 1;  // line of the printed text the batch starts on
  // The batch: the items' printed lines and the run of their source tokens.
  std::string text_batch_;
  std::size_t batch_items_ = 0;
  const Token* batch_begin_ = nullptr;
  const Token* batch_end_ = nullptr;
  SpanId batch_after_{};
  std::vector<Token> relexed_;  // kept from batch to batch for its storage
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

}  // namespace

CheckReport check_file(const SourceFile& file, Edition edition) {
  CheckReport report;
  Arena arena;
  SourceMap map;
  const SpanId eof = map.add({file.end_pos(), file.end_pos()});
  TreeLexer lexer(file.text(), edition, arena, map);
  TreeWindow window(lexer, eof);
  ItemChecker checker(map, edition);

  // Parses one construct at the cursor with `parse`, growing the window
  // until the construct and the trees the parser may have looked at lie
  // inside it. Then hands it to `take` with its tokens and moves on.
  std::optional<Error> parse_error;
  const auto step = [&](auto&& parse, auto&& take) {
    for (;;) {
      // Growing replaces the window's tokens: the batch is checked first.
      if (!window.room_after(window.pos()) && (checker.flush(), !window.grow())) return false;
      ParseInput in = window.input();
      auto parsed = parse(in);
      const bool settled = parsed ? window.room_after(in.position()) : window.lexed_all();
      if (!settled) {
        checker.flush();
        if (!window.grow()) return false;
        continue;
      }
      if (!parsed) {
        parse_error = parsed.error();
        return false;
      }
      const std::uint32_t begin = window.pos();
      const std::uint32_t end = in.position();
      const auto flat = window.stream().flat();
      const SpanId after = end < flat.size() ? flat[end].error_span() : eof;
      take(*parsed, flat.subspan(begin, end - begin), after);
      window.advance_to(end);
      return true;
    }
  };

  bool ok = step([](ParseInput& in) { return parse_inner_attributes(in); },
                 [&](const Attributes& attrs, std::span<const Token> source, SpanId after) {
                   // Each inner attribute is a line of its own, as the tool prints them.
                   std::size_t at = 0;
                   for (const Attribute& attr : attrs) {
                     const std::size_t size = inner_attribute_size(source.subspan(at));
                     const SpanId next = at + size < source.size() ? source[at + size].error_span() : after;
                     checker.check(attr, source.subspan(at, size), next);
                     at += size;
                   }
                 });
  while (ok && !window.at_end()) {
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
