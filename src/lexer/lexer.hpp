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

#include "lexer/source_map.hpp"
#include "syntax/arena.hpp"
#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

enum class Edition : unsigned char { E2015, E2018, E2021, E2024 };

/// Tokens, and spans, to reserve for lexing `source`: real code, comments
/// included, averages more than three bytes a token, so tables of this size
/// seldom move. For callers that set up those tables themselves.
[[nodiscard]] constexpr std::size_t expected_tokens(std::string_view source) {
  return source.size() / 3 + 16;
}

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
