// Module specialisation: one rewritten copy of a module per feature set.
#pragma once

#include <string>
#include <string_view>

#include "rewrite/feature.hpp"
#include "syntax/token.hpp"

namespace tfwrap {

/// The copy's module name: the module's name, "_", and the pieces joined by
/// "_", each `.` becoming `_` (`simd` with "avx2, fma" gives `simd_avx2_fma`,
/// with "sse4.1" `simd_sse4_1`).
[[nodiscard]] std::string copy_name_of(const Token& module_name, const FeatureFilter& pieces);

}  // namespace tfwrap
