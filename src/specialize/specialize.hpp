// Module specialisation: one rewritten copy of a module per feature set.
#pragma once

#include <string>
#include <string_view>

#include "rewrite/module.hpp"

namespace tfwrap {

/// The copy's module name: the module's name, "_", and the pieces joined by
/// "_" (`simd` with "avx2, fma" gives `simd_avx2_fma`).
[[nodiscard]] std::string copy_name_of(const Token& module_name, const FeatureFilter& pieces);

}  // namespace tfwrap
