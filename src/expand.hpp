// The macro bodies, as the compiler bridge and the CLI call them.
#pragma once

#include <utility>

#include "rewrite/context.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

/// `#[unsafe_target_feature("...")]`: `args` are the attribute's argument
/// tokens, `item` the annotated item. Returns the replacement tokens, which
/// hold compile-error forms for every error.
[[nodiscard]] TokenStream unsafe_target_feature(ExpandContext& cx, const TokenStream& args,
                                                const TokenStream& item);

/// `#[unsafe_target_feature_specialize(...)]`.
[[nodiscard]] TokenStream unsafe_target_feature_specialize(ExpandContext& cx,
                                                           const TokenStream& args,
                                                           const TokenStream& item);

/// `#[tfwrap::dispatch]`, on a module under
/// `#[unsafe_target_feature_specialize(...)]`.
[[nodiscard]] TokenStream dispatch(ExpandContext& cx, const TokenStream& args,
                                   const TokenStream& item);

}  // namespace tfwrap
