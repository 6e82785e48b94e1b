// The method form of an inherent impl: a sibling method holds the body.
#pragma once

#include "rewrite/feature.hpp"
#include "rewrite/function_pieces.hpp"
#include "syntax/builder.hpp"

namespace tfwrap {

/// `#[inline(always)] #[allow(clippy::inline_always)] $outer_attrs $vis fn
/// $name ... { unsafe { Self ::
/// $inner_name $turbofish ( $call_args ) } }` and, beside it in the same
/// impl, `$cfg_and_lint_attrs $inner_attrs [unsafe] fn $inner_name ... $body`:
/// the sibling is a method of the same type with the same generics, so the
/// body sees `self`, `Self` and every generic parameter as written, and on
/// rustc 1.86 and later it is a safe `#[target_feature]` fn, whose body is
/// checked as any safe function's.
void emit_inherent_method(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                          InnerForm form);

}  // namespace tfwrap
