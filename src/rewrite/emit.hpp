// Small token templates shared by the rewriters.
#pragma once

#include "compile_error.hpp"
#include "rewrite/feature.hpp"
#include "syntax/builder.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// `#[...]` with call-site `#` and brackets; `body` fills the brackets.
template <class Body>
void emit_attribute(TokenBuilder& out, Body&& body) {
  out.punct("#");
  out.group(Delimiter::Bracket, static_cast<Body&&>(body));
}

/// The feature string as a value of `enable = ...` or `target_feature = ...`:
/// the literal itself, or, when its value has spaces around a comma or at an
/// end (`"avx2, fma"`), a new literal of its enabled value at the literal's
/// span, since rustc reads `" fma"` as a feature named with a space. Other
/// spaces stay (`"avx2 fma"`), so rustc names the string as written.
void emit_feature_value(TokenBuilder& out, const Feature& feature);
/// `#[target_feature(enable = $feature)]`, `enable` and `=` at the feature
/// string's span.
void emit_target_feature(TokenBuilder& out, const Feature& feature);
/// `#[inline(always)]`
void emit_inline_always(TokenBuilder& out);
/// `#[inline]`
void emit_inline(TokenBuilder& out);
/// `#[forbid(unsafe_op_in_unsafe_fn)]`
void emit_forbid_unsafe_op_in_unsafe_fn(TokenBuilder& out);

/// `#[allow(clippy::$lint)]`
void emit_allow_clippy(TokenBuilder& out, std::string_view lint);

/// `#[$name($content)]` as an attribute node, made with the fresh builder
/// `out`: `$name` at `name_span`, `#`, brackets and parentheses at the call
/// site, the content's tokens as they are.
[[nodiscard]] Attribute list_attribute(TokenBuilder&& out, std::string_view name,
                                       SpanId name_span, const TokenStream& content);

/// Comma-separated entries, no trailing comma; `each(i)` emits entry i.
template <class Each>
void emit_comma_separated(TokenBuilder& out, std::size_t count, Each&& each) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.punct(",");
    each(i);
  }
}

}  // namespace tfwrap
