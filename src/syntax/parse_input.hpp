// The parser's view of a token stream: a copyable cursor over the top-level
// trees of one stream (or of one group's content), with the scope span that an
// end-of-input error is reported at.
//
// Vocabulary: `peek`/`at_*` look, `bump` consumes one tree, `eat_*` consume
// when present, `expect_*` consume or fail with the uniform message, and
// `lookahead()` chooses between alternatives, naming them all when none fits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

class Lookahead;

/// Inputs nested deeper than this (groups, types, generic arguments, modules)
/// are rejected with "nesting too deep" instead of exhausting the stack.
/// Opaque token trees (function bodies, fields, macro input) do not count.
inline constexpr int kMaxNestingDepth = 256;

class ParseInput {
 public:
  ParseInput(TokenStream stream, SpanId scope);
  /// The content of groups `depth` levels down, taken apart from them (the
  /// CLI's check reads a module's items without the module's tokens).
  ParseInput(TokenStream stream, SpanId scope, int depth);

  [[nodiscard]] SpanId scope() const { return scope_; }
  [[nodiscard]] const TokenStream& stream() const { return stream_; }

  // The looks and `bump` are out of line: the grammar asks them hundreds
  // of times, and inline each was compiled again at every one (code size).

  [[nodiscard]] bool at_end() const { return pos_ >= end_; }
  /// The head of the `n`th tree ahead, or nullptr past the end.
  [[nodiscard]] const Token* peek(std::size_t n = 0) const;
  /// Consumes and returns the current tree head. Must not be at the end.
  const Token* bump();

  [[nodiscard]] bool at_keyword(std::string_view word, std::size_t n = 0) const;
  [[nodiscard]] bool at_punct(char c, std::size_t n = 0) const;
  /// A run of punctuation written together: every character but the last
  /// joint, as `::`, `->`, `=>` and `...` come from the lexer.
  [[nodiscard]] bool at_puncts(std::string_view chars, std::size_t n = 0) const;
  [[nodiscard]] bool at_group(Delimiter d, std::size_t n = 0) const;
  [[nodiscard]] bool at_ident(std::size_t n = 0) const;
  /// A lifetime: a joint `'` followed by an identifier.
  [[nodiscard]] bool at_lifetime(std::size_t n = 0) const;

  const Token* eat_keyword(std::string_view word);
  const Token* eat_punct(char c);
  /// Consumes `chars` (see at_puncts); returns the first token or nullptr.
  const Token* eat_puncts(std::string_view chars);

  Result<const Token*> expect_keyword(std::string_view word);
  Result<const Token*> expect_punct(char c);
  /// Any identifier (keywords included); "expected identifier".
  Result<const Token*> expect_ident();
  /// The three above, keeping the token in `into` (a node's): one call
  /// where a Result was tested and its token copied at every use.
  [[nodiscard]] Status expect_keyword(std::string_view word, Token& into);
  [[nodiscard]] Status expect_punct(char c, Token& into);
  [[nodiscard]] Status expect_ident(Token& into);
  Result<const Token*> expect_group(Delimiter d);
  /// A plain or raw string literal without suffix; "expected string literal".
  Result<const Token*> expect_string_literal();
  /// A string literal as above, or an invisible group holding just one (a
  /// literal forwarded by `macro_rules!` as `$f:literal` or `$f:expr`):
  /// consumes either and returns the literal; "expected string literal".
  Result<Token> expect_string_or_fragment();

  /// A recorder for choosing between alternatives at the current position:
  /// its error lists what was looked for (see lookahead.hpp).
  [[nodiscard]] Lookahead lookahead() const;

  /// "expected WHAT" at the next token (a group at its opening delimiter), or
  /// "unexpected end of input, expected WHAT" at the scope span.
  [[nodiscard]] Error error_expected(std::string_view what) const;
  /// "unexpected token" at the next tree (a group at its whole span).
  [[nodiscard]] Error error_unexpected() const;
  /// Fails with "unexpected token" unless every tree was consumed.
  [[nodiscard]] Status expect_end() const;
  /// error_expected and error_unexpected, ready to fail a Result with (see
  /// fail_at).
  [[nodiscard, gnu::cold]] Failure fail_expected(std::string_view what) const;
  [[nodiscard, gnu::cold]] Failure fail_unexpected() const;

  /// A parser over the content of the group `head` (a tree of this input).
  /// Its end is the closing delimiter, so its scope is the close span. It is
  /// one level deeper than this input.
  [[nodiscard]] ParseInput nested(const Token* head) const;

  /// One level deeper within this input for as long as it lives: taken by a
  /// grammar rule that recurses without entering a group (`&&T`, `Vec<Vec<T>>`).
  class [[nodiscard]] DepthGuard {
   public:
    explicit DepthGuard(ParseInput& in) : in_(in) { ++in_.depth_; }
    ~DepthGuard() { --in_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    ParseInput& in_;
  };

  /// Where the type grammar notes the lifetimes a type leaves out while
  /// `ElisionRecord` lives on this input: the `&` of each reference
  /// without a lifetime and the `'` of each `'_`, outside `Fn(..)` sugar,
  /// `fn(..)` types and constants, whose elisions are no lifetimes of the
  /// type's own. Nested inputs record into the same list.
  class [[nodiscard]] ElisionRecord {
   public:
    ElisionRecord(ParseInput& in, std::vector<const Token*>* into)
        : in_(in), was_(in.elisions_) {
      in_.elisions_ = into;
    }
    ~ElisionRecord() { in_.elisions_ = was_; }
    ElisionRecord(const ElisionRecord&) = delete;
    ElisionRecord& operator=(const ElisionRecord&) = delete;

   private:
    ParseInput& in_;
    std::vector<const Token*>* was_;
  };
  /// Notes an elided lifetime at `tok` when a record is on.
  void note_elision(const Token* tok) {
    if (elisions_) elisions_->push_back(tok);
  }

  /// Groups entered plus guards held, counted from the top-level input.
  [[nodiscard]] int depth() const { return depth_; }
  /// "nesting too deep" at the next token once the depth passes
  /// kMaxNestingDepth. Every rule that recurses checks on entry.
  [[nodiscard]] Status check_depth() const;

  /// Flat position, for cutting the raw tokens between two positions.
  [[nodiscard]] std::uint32_t position() const;
  /// The trees consumed between `from` (an earlier `position()`) and now.
  [[nodiscard]] TokenStream since(std::uint32_t from) const;
  /// Every remaining tree, verbatim; leaves the input at its end.
  TokenStream take_rest();
  /// Rewinds or advances to a position obtained from `position()`.
  void reset(std::uint32_t position);

 private:
  TokenStream stream_;
  const Token* base_;
  const Token* pos_;
  const Token* end_;
  SpanId scope_;
  int depth_ = 0;
  std::vector<const Token*>* elisions_ = nullptr;
};

/// How an expectation names a group: "parentheses", "square brackets",
/// "curly braces" or "invisible group".
[[nodiscard]] std::string_view group_description(Delimiter d);

/// True for a string literal the grammar accepts: `"..."` or `r#"..."#`
/// without suffix. Byte, C and other literals are not strings here.
[[nodiscard]] bool is_string_literal(const Token& tok);

}  // namespace tfwrap
