// The lexer: Rust source text to token trees with line:col spans, as the
// compiler hands them to a proc macro (doc comments become `doc` attributes,
// a lifetime is a joint `'` and an identifier, and so on).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.hpp"
#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

enum class Edition : unsigned char { E2015, E2018, E2021, E2024 };

/// A source position; line and column count from 1, columns in characters.
struct SourcePos {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

/// A source range: from `begin` up to (not including) `end`.
struct SourceRange {
  SourcePos begin;
  SourcePos end;
};

/// The span table of lexed source. Id 0 is reserved (an empty range at 1:1)
/// so that lexed spans never collide with the bridge's call site.
///
/// A lexed span is stored as two byte offsets into a text the map knows
/// (8 bytes an entry); its line:col range is worked out only when asked for,
/// from a table of line starts. Ranges made by the tool itself (a call site,
/// the end of the file) are stored as given.
class SourceMap {
 public:
  SourceMap();

  /// Registers `text`, which must outlive the map, and returns the offset of
  /// its first byte for `add_bytes`; nullopt when the map's offsets (32 bits
  /// for all texts together) cannot reach its end.
  [[nodiscard]] std::optional<std::uint32_t> add_text(std::string_view text);
  /// A span over the bytes [begin, end) of a registered text, both given
  /// from `add_text`'s offset.
  SpanId add_bytes(std::uint32_t begin, std::uint32_t end) {
    entries_.push_back({begin, end});
    return SpanId{static_cast<std::uint32_t>(entries_.size() - 1)};
  }
  /// A span over a range given as line:col positions.
  SpanId add(SourceRange range);
  /// Room for `spans` more spans without moving the table.
  void reserve(std::size_t spans);

  /// The range `id` points at; a span resolved at the call site points at
  /// the range its index names. `id` must be in the map (see `contains`).
  [[nodiscard]] SourceRange range(SpanId id) const;
  [[nodiscard]] bool contains(SpanId id) const { return span_index(id) < entries_.size(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  /// Byte offsets, or `begin == kGiven` and `end` indexing `given_`.
  struct Entry {
    std::uint32_t begin;
    std::uint32_t end;
  };
  static constexpr std::uint32_t kGiven = UINT32_MAX;

  struct Text {
    std::uint32_t base;  // offset of its first byte
    std::string_view text;
    std::vector<std::uint32_t> line_starts;  // relative to `base`
  };
  [[nodiscard]] SourcePos position(std::uint32_t offset) const;

  std::vector<Entry> entries_;
  std::vector<SourceRange> given_;
  std::vector<Text> texts_;
  std::uint32_t next_base_ = 0;
};

/// Asks the system to back the block [data, data + bytes) with huge pages
/// where it can: for large tables that are filled once, front to back.
void advise_huge_pages(const void* data, std::size_t bytes);

/// The line:col position of byte `offset` of `text`.
[[nodiscard]] SourcePos position_in(std::string_view text, std::size_t offset);

/// A lexing failure: a message at a position.
struct LexError {
  std::string message;
  SourcePos pos;
};

struct LexResult {
  TokenStream tokens;
  std::optional<LexError> error;  // set when lexing failed; tokens then empty
};

/// The lexer, run a few top-level trees at a time: for callers that work
/// through a large source without holding all of its tokens at once. The
/// tokens, spans and errors are those of `lex` on the whole source.
class TreeLexer {
 public:
  /// The same storage rules as `lex`.
  TreeLexer(std::string_view source, Edition edition, Arena& arena, SourceMap& map);
  TreeLexer(const TreeLexer&) = delete;
  TreeLexer& operator=(const TreeLexer&) = delete;
  ~TreeLexer();

  /// Appends the next whole top-level trees to `out`: `min_tokens` tokens or
  /// more, fewer only where the source ends. Group sizes count within `out`.
  /// False on a lexing error (see `error`); `out` then ends in a part.
  bool lex_trees(std::vector<Token>& out, std::size_t min_tokens);

  /// The closing delimiter of a group opened in an earlier run.
  struct CarriedClose {
    std::uint32_t at;  // size of `out` when it closed: its content ends there
    SpanId close_span;
    SpanId entire_span;
  };
  /// The same, but a run may also end between two trees inside open groups.
  /// Their heads stay in `out` with their sizes unknown (the caller's to
  /// set); a later run does not touch them again, and reports their closing
  /// delimiters in `carried_closes` instead, innermost first as they come.
  bool lex_trees_at_any_depth(std::vector<Token>& out, std::size_t min_tokens);
  /// Closings of groups opened before the last run, in source order.
  [[nodiscard]] std::span<const CarriedClose> carried_closes() const;
  /// Indices in `out` of the groups the last run opened and left open,
  /// outermost first.
  [[nodiscard]] std::vector<std::uint32_t> open_heads() const;

  /// True once the whole source is lexed, or lexing failed.
  [[nodiscard]] bool done() const;
  [[nodiscard]] const std::optional<LexError>& error() const;

 private:
  class Lexer;
  std::unique_ptr<Lexer> lexer_;
};

/// Lexes `source` into one flat stream, as rustc lexes it for a proc macro:
/// - a punct is joint when the next token is a punct right after it, with no
///   whitespace or comment between (a lifetime's `'` does not count);
/// - a lifetime is a joint `'` and an identifier, both spanning the whole
///   lifetime; `'r#a` (from 2021) gives a raw identifier;
/// - a doc comment becomes `#` [`!`] `[doc = "..."]`, every token spanning the
///   comment, the text escaped as `char::escape_debug` does;
/// - edition rules: C strings and reserved prefixes (`foo"x"` is an error)
///   from 2021, reserved `#"..."#` and `##` from 2024.
/// A literal's bad escapes are left for later checks; any other malformed
/// input gives an error with rustc's wording and no tokens.
/// Texts of identifiers and literals point into `source`, generated texts
/// (doc strings) into `arena`: both must outlive the tokens, and `source`
/// the map too. Every token's span is added to `map` as byte offsets.
[[nodiscard]] LexResult lex(std::string_view source, Edition edition, Arena& arena, SourceMap& map);

}  // namespace tfwrap
