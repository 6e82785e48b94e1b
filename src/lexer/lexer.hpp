// The lexer: Rust source text to token trees with line:col spans, as the
// compiler hands them to a proc macro (doc comments become `doc` attributes,
// a lifetime is a joint `'` and an identifier, and so on).
#pragma once

#include <cstdint>
#include <optional>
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
class SourceMap {
 public:
  SourceMap() { ranges_.push_back({}); }
  SpanId add(SourceRange range) {
    ranges_.push_back(range);
    return SpanId{static_cast<std::uint32_t>(ranges_.size() - 1)};
  }
  /// The range `id` points at; a span resolved at the call site points at
  /// the range its index names.
  [[nodiscard]] const SourceRange& range(SpanId id) const { return ranges_.at(span_index(id)); }
  [[nodiscard]] bool contains(SpanId id) const { return span_index(id) < ranges_.size(); }
  [[nodiscard]] std::size_t size() const { return ranges_.size(); }

 private:
  std::vector<SourceRange> ranges_;
};

/// A lexing failure: a message at a position.
struct LexError {
  std::string message;
  SourcePos pos;
};

struct LexResult {
  TokenStream tokens;
  std::optional<LexError> error;  // set when lexing failed; tokens then empty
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
/// (doc strings) into `arena`: both must outlive the tokens. Every token's
/// span is added to `map`.
[[nodiscard]] LexResult lex(std::string_view source, Edition edition, Arena& arena, SourceMap& map);

}  // namespace tfwrap
