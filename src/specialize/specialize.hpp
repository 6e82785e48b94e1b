// Module specialisation: one rewritten copy of a module per feature set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "args/specialize_args.hpp"
#include "rewrite/feature.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace tfwrap {

/// What one argument makes of the module, before any copy exists.
struct CopyPlan {
  const SpecializeArg* arg;
  /// Its `copy_features()` are the markers the copy keeps.
  Feature feature;
  std::string_view name;  // in the arena
};

/// One plan per argument, in order, for the module named `module_name`, its
/// texts in `arena`; an error at the feature string whose copy name is no
/// identifier.
[[nodiscard]] Result<std::vector<CopyPlan>> plan_copies(Arena& arena, const SpecializeArgs& list,
                                                        const Token& module_name);

/// Each distinct feature of the copies once, in argument order.
[[nodiscard]] CopyFeatures features_of(const std::vector<CopyPlan>& plans);

/// The copy's module name: the module's name, "_", and the pieces joined by
/// "_", each `.` becoming `_` (`simd` with "avx2, fma" gives `simd_avx2_fma`,
/// with "sse4.1" `simd_sse4_1`).
[[nodiscard]] std::string copy_name_of(const Token& module_name, const CopyFeatures& pieces);

}  // namespace tfwrap
