#include "rewrite/function.hpp"

#include <string>
#include <vector>

#include "rewrite/emit.hpp"
#include "rewrite/function_pieces.hpp"
#include "rewrite/inherent_method.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

/// `#[cfg(target_feature = $feature)]`, or for "a,b" the `all(...)` of each.
void emit_test_guard(TokenBuilder& out, const Feature& feature) {
  emit_attribute(out, [&] {
    out.ident("cfg");
    out.group(Delimiter::Parenthesis, [&] {
      if (!feature.has_several()) {
        out.ident("target_feature").punct("=");
        emit_feature_value(out, feature);
        return;
      }
      // `target_feature = "a,b"` is never true: test each feature instead.
      const std::vector<std::string_view>& pieces = feature.pieces();
      const SpanId span = feature.literal().span;
      out.ident("all");
      out.group(Delimiter::Parenthesis, [&] {
        emit_comma_separated(out, pieces.size(), [&](std::size_t i) {
          out.ident("target_feature").punct("=").string_literal(pieces[i], span);
        });
      });
    });
  });
}

/// `#[inline(always)] [$test_guard] $outer_attrs $vis fn $name $fn_generics
/// ( $outer_params ) $ret $fn_where { #[target_feature(enable = $feature)]
/// [#[forbid(unsafe_op_in_unsafe_fn)]] [#[inline]]
/// [#[allow(clippy::too_many_arguments)]] [unsafe] fn $inner_name
/// $fn_generics ( $params ) $ret $fn_where $body unsafe { $inner_name
/// $turbofish ( $call_args ) } }`: the inner function holds the body and is
/// a safe `#[target_feature]` fn from rustc 1.86 (`form`), an `unsafe fn`
/// under `forbid` before.
void emit_free_function(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                        InnerForm form) {
  emit_inline_always(out);
  if (pieces.attrs.test_guard) emit_test_guard(out, feature);
  emit_outer_attrs(out, pieces.attrs);
  emit_outer_signature(out, pieces);
  // The user's braces: with the user's `fn` and parentheses, the outer item
  // spans the user's function (see emit_outer_signature).
  out.group_like(pieces.fn.body.brace, [&] {
    emit_inner_function(out, feature, pieces, form);
    out.ident("unsafe");
    out.group(Delimiter::Brace, [&] {
      out.token(pieces.inner_name);
      print_turbofish(out, pieces.fn.sig.generics);
      emit_call_args(out, pieces);
    });
  });
}

/// About the flat tokens of a rewritten function: its signature twice, with
/// a few tokens per parameter for the call, and the attributes and wrapping
/// around it. An estimate for one allocation in most cases, not a bound.
std::size_t output_estimate(const FnItem& fn) {
  constexpr std::size_t kWrapping = 64;
  return kWrapping + 16 * fn.sig.params.size() + 16 * fn.sig.generics.params.size();
}

}  // namespace

TokenStream mark_unsafe_function(ExpandContext& cx, const Feature& feature, const FnItem& fn) {
  TokenBuilder out = cx.builder();
  emit_target_feature(out, feature);
  print(out, fn);
  return std::move(out).finish();
}

TokenStream process_function(ExpandContext& cx, const Feature& feature, FnItem&& fn,
                             std::optional<ImplContext> impl) {
  if (fn.sig.unsafe_kw) return mark_unsafe_function(cx, feature, fn);
  FunctionPieces pieces{.fn = std::move(fn), .inner_name = {}, .param_names = {}, .attrs = {}};
  if (auto split = split_function(cx, pieces, impl ? Receivers::Accepted : Receivers::Rejected);
      !split) {
    return cx.error(split.error());
  }
  // Only a trait impl's method goes through a local trait.
  const bool local_trait = impl && impl->trait_path;
  if (local_trait) {
    if (auto error = unsupported_by_compiler(pieces.fn.sig, cx.rustc)) {
      return cx.error(*error);
    }
    if (auto error = generic_shadowing_the_header(pieces.fn.sig, *impl)) {
      return cx.error(*error);
    }
  }
  const InnerForm safe_or_unsafe =
      cx.rustc.has_safe_target_feature_fns() ? InnerForm::SafeFn : InnerForm::UnsafeFn;
  TokenBuilder out = cx.builder();
  out.reserve(output_estimate(pieces.fn));
  if (local_trait) {
    emit_method(out, feature, pieces, *impl, local_trait_name(cx, pieces.fn.sig.name));
  } else if (impl) {
    emit_inherent_method(out, feature, pieces, safe_or_unsafe);
  } else {
    emit_free_function(out, feature, pieces, safe_or_unsafe);
  }
  return std::move(out).finish();
}

}  // namespace tfwrap
