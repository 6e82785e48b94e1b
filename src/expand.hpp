// The two macro bodies, as the compiler bridge and the CLI call them.
#pragma once

#include "rustc_version.hpp"
#include "syntax/arena.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

class GroupSource;

/// What one expansion needs besides its inputs: storage for new texts, the
/// span every spelled-out token carries, where the content of lazy groups
/// comes from (null when the inputs hold none), and the compiler the output
/// is for.
struct ExpandContext {
  Arena& arena;
  SpanId call_site;
  GroupSource* groups = nullptr;
  RustcVersion rustc{};
};

/// `#[unsafe_target_feature("...")]`: `args` are the attribute's argument
/// tokens, `item` the annotated item. Returns the replacement tokens, which
/// hold compile-error forms for every error.
[[nodiscard]] TokenStream unsafe_target_feature(ExpandContext& cx, const TokenStream& args,
                                                const TokenStream& item);

/// `#[unsafe_target_feature_specialize(...)]`.
[[nodiscard]] TokenStream unsafe_target_feature_specialize(ExpandContext& cx,
                                                           const TokenStream& args,
                                                           const TokenStream& item);

}  // namespace tfwrap
