// The texts of the rewriters' own errors.
#pragma once

#include <string_view>

namespace tfwrap {

inline constexpr std::string_view kUnsupported = "unsupported by #[unsafe_target_feature(...)]";
inline constexpr std::string_view kReceiverOutsideImpl =
    "unsupported by #[unsafe_target_feature(...)]; put the attribute on the outer `impl`";

}  // namespace tfwrap
