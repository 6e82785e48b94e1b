// The argument list of `unsafe_target_feature_specialize`:
//   "sse2", "avx2,fma", conditional("avx512f", nightly),
#pragma once

#include <optional>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/parse_input.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

/// The contextual keyword `conditional` (never raw, matched exactly).
struct ConditionalKeyword {
  SpanId span{};

  [[nodiscard]] static bool peek(const ParseInput& in);
  /// Consumes the keyword; call only after a successful `peek`.
  static ConditionalKeyword parse(ParseInput& in);
};

/// `conditional("avx512f", predicate)`: the feature string, and every token
/// after the first comma inside the parentheses, verbatim (possibly none).
struct Conditional {
  Token lit;
  TokenStream predicate;

  /// Parses the content of the parentheses; its end is the closing one.
  static Result<Conditional> parse(ParseInput& in);
};

/// One argument: a plain feature string, or a conditional one.
struct SpecializeArg {
  /// The feature string literal: the plain one, or the conditional's.
  Token literal;
  /// A conditional argument's predicate (possibly empty); none for a plain one.
  std::optional<TokenStream> predicate;

  /// The feature string literal.
  [[nodiscard]] const Token& lit() const { return literal; }
  /// The predicate of a conditional argument; nullptr for a plain one.
  [[nodiscard]] const TokenStream* condition() const {
    return predicate ? &*predicate : nullptr;
  }

  static Result<SpecializeArg> parse(ParseInput& in);
};

/// The whole list, in the order written. An empty stream is an empty list; a
/// trailing comma is accepted.
struct SpecializeArgs {
  std::vector<SpecializeArg> args;
  /// The commas between (and after) the arguments; nothing reads them.
  std::vector<Token> commas;

  static Result<SpecializeArgs> parse(ParseInput& in);
};

/// Parses all of `tokens`; `scope` is where an end of input is reported.
[[nodiscard]] Result<SpecializeArgs> parse_specialize_args(const TokenStream& tokens,
                                                           SpanId scope);

}  // namespace tfwrap
