// The texts of the rewriters' own errors.
#pragma once

#include <string>
#include <string_view>

#include "syntax/error.hpp"

namespace tfwrap {

inline constexpr std::string_view kUnsupported = "unsupported by #[unsafe_target_feature(...)]";
inline constexpr std::string_view kReceiverOutsideImpl =
    "unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`";

inline constexpr std::string_view kImplTraitReturnNeeds175 =
    "a method returning `impl Trait` needs rustc 1.75 or later under "
    "#[unsafe_target_feature(...)]";

/// The unsupported message at `span`, as the failure of a step (one cold
/// call where it is returned).
[[nodiscard]] inline Failure unsupported_at(SpanId span) { return fail_at(span, kUnsupported); }

/// The message for a receiver or `Self` outside an `impl` block, at `span`.
[[nodiscard]] inline Error receiver_outside_impl_at(SpanId span) {
  return Error::at(span, kReceiverOutsideImpl);
}

}  // namespace tfwrap
