// Choosing between alternatives at one position of a ParseInput. Each peek
// answers whether the next tokens are that alternative and records it, so a
// rule that matches none returns `error()`: "expected one of: A, B, C", the
// alternatives in the order they were peeked. The list then always says what
// the rule actually looked for.
//
//   auto look = in.lookahead();
//   if (look.keyword("fn")) ...
//   if (look.group(Delimiter::Brace)) ...
//   return look.error();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace tfwrap {

class ParseInput;

class Lookahead {
 public:
  /// Peeks at the current position of `in`, which must not move before the
  /// last peek or `error()`.
  explicit Lookahead(const ParseInput& in);
  // Not copied: the entries past `count_` are never written (a rule makes
  // one per position, and clearing them all cost more than the peeks).
  Lookahead(const Lookahead&) = delete;
  Lookahead& operator=(const Lookahead&) = delete;

  /// The keyword (or identifier) `word`; recorded as `word` in backquotes.
  bool keyword(std::string_view word);
  /// Punctuation written together (see ParseInput::at_puncts); recorded in
  /// backquotes. `chars` must outlive the lookahead (a literal).
  bool punct(std::string_view chars);
  /// A group with delimiter `d`; recorded as group_description(d).
  bool group(Delimiter d);
  /// A form that no single peek tells (a function's qualifiers, a macro
  /// invocation): `present` as the caller found it at this position, recorded
  /// as `what`, verbatim. `what` must outlive the lookahead (a literal).
  bool check(bool present, std::string_view what);

  /// "expected one of: A, B, C" (just "expected A" for one alternative) at
  /// the next token, or its end-of-input form; each alternative once.
  [[nodiscard]] Error error() const;
  /// The same, ready to fail a Result with (see fail_at).
  [[nodiscard, gnu::cold]] Failure fail() const;

 private:
  // A view's parts, so that the array is left uninitialised.
  struct Alternative {
    const char* text;
    std::uint32_t size;
    bool quoted;
    bool operator==(const Alternative& other) const;
  };
  bool record(bool present, std::string_view text, bool quoted);

  const ParseInput& in_;
  std::uint32_t position_;
  std::uint32_t count_ = 0;
  // The most alternatives a rule offers (an item's kinds) fit with room.
  std::array<Alternative, 16> seen_;
};

}  // namespace tfwrap
