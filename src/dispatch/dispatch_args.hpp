// The arguments of `#[tfwrap::dispatch]`: none, or any of
//   fallback = path    a module whose functions serve where no copy runs
//   static             the choice from `cfg!(target_feature = ...)` alone
// separated by commas, a trailing one allowed.
#pragma once

#include <optional>

#include "syntax/error.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

struct DispatchArgs {
  /// `fallback = path`: the path as written.
  std::optional<Path> fallback;
  /// `static`: no run-time detection, for crates without `std`.
  std::optional<Token> static_kw;
};

/// Parses all of `tokens`; `scope` is where an end of input is reported.
[[nodiscard]] Result<DispatchArgs> parse_dispatch_args(const TokenStream& tokens, SpanId scope);

}  // namespace tfwrap
