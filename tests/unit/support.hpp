// Helpers for tests that drive the core with lexed Rust source.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.hpp"
#include "lexer/lexer.hpp"
#include "syntax/stream.hpp"

namespace tfwrap::testing {

/// Lexed source that keeps its texts and spans alive. Source strings are
/// copied in, so fixtures may pass temporaries.
class Source {
 public:
  /// Lexes `text`; fails the current test on a lex error.
  TokenStream lex(std::string_view text);
  [[nodiscard]] SourcePos begin(SpanId span) const { return map_.range(span).begin; }
  /// A span for a macro's call site (reported at 1:1 in these tests' output).
  SpanId call_site() { return map_.add({}); }
  Arena& arena() { return arena_; }
  SourceMap& map() { return map_; }

 private:
  Arena arena_;
  SourceMap map_;
  std::vector<std::unique_ptr<std::string>> texts_;
};

/// `source` lexed, each `$N` replaced by an invisible group holding
/// `fragments[N]` (itself lexed the same way, so a fragment may forward
/// another), as `macro_rules!` hands fragments to a proc macro.
TokenStream with_fragments(Source& src, std::string_view source,
                           const std::vector<std::string>& fragments);

/// Tokens as text: one space between tokens, none after a joint punct, so
/// two streams compare equal exactly when their kinds, texts and delimiters do.
std::string render(const TokenStream& tokens);

/// A compile error found in an output stream.
struct FoundError {
  std::string message;
  SpanId first{};
  SpanId last{};
};

/// Every `::core::compile_error! { "..." }` in `tokens`, at any depth.
std::vector<FoundError> find_compile_errors(const TokenStream& tokens);

}  // namespace tfwrap::testing
