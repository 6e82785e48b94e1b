#include "rewrite/function_pieces.hpp"

#include <optional>
#include <string>

#include "rewrite/emit.hpp"
#include "rewrite/messages.hpp"
#include "rewrite/self_mentions.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

/// Where the first qualifier is that the rewrite cannot carry over: const,
/// async, an ABI, then a variadic parameter.
std::optional<SpanId> unsupported_qualifier(const Signature& sig) {
  if (sig.const_kw) return sig.const_kw->span;
  if (sig.async_kw) return sig.async_kw->span;
  if (sig.abi) return sig.abi->extern_kw.span;
  if (sig.variadic) return sig.variadic->tokens.flat().front().construct_span();
  return std::nullopt;
}

/// "_impl_" + the name, absent from the input; a raw name contributes its
/// text without `r#`, a name's leading underscores are left out (`_mm_splat`
/// gives `_impl_mm_splat`: `_impl__mm_splat` is no snake case to rustc).
Token inner_name_of(ExpandContext& cx, const Token& name) {
  std::string_view text = name.text;
  while (text.size() > 1 && text.front() == '_') text.remove_prefix(1);
  return cx.fresh_name(name, "_impl_", text);
}

/// `( $list )` in the user's parentheses `parens` (the outer signature), or in
/// call-site ones when null (the inner signature).
void emit_param_list(TokenBuilder& out, const FunctionPieces& pieces, ParamList list,
                     const Token* parens) {
  const std::vector<FnParam>& params = pieces.fn.sig.params;
  auto entries = [&] {
    emit_comma_separated(out, params.size(), [&](std::size_t i) {
      if (list == ParamList::Inner) {
        print(out, params[i]);
      } else {
        print_outer_param(out, params[i], pieces.param_names[i]);
      }
    });
  };
  if (parens) {
    out.group_like(*parens, entries);
  } else {
    out.group(Delimiter::Parenthesis, entries);
  }
}

}  // namespace

Status split_function(ExpandContext& cx, FunctionPieces& pieces, Receivers receivers) {
  FnItem& fn = pieces.fn;
  if (auto at = unsupported_qualifier(fn.sig)) return unsupported_at(*at);
  pieces.inner_name = inner_name_of(cx, fn.sig.name);
  auto names = param_names(cx.arena, fn.sig.params, receivers);
  if (!names) return std::move(names).failure();
  pieces.param_names = std::move(names).value();
  if (receivers == Receivers::Rejected) {
    if (auto error = self_type_in_signature(fn.sig)) return std::move(*error);
  }
  auto attrs = route_attributes(std::move(fn.attrs));
  if (!attrs) return std::move(attrs).failure();
  fn.attrs.clear();
  pieces.attrs = std::move(attrs).value();
  return ok_status();
}

void emit_outer_attrs(TokenBuilder& out, const RoutedAttributes& attrs) {
  for (const Attribute& attr : attrs.outer) print_as_outer(out, attr);
}

void emit_outer_signature(TokenBuilder& out, const FunctionPieces& pieces) {
  // The user's own `fn` and parentheses (and braces around the body): rustc
  // and clippy report a lint about the whole function at the function's item
  // span, which is then the user's function and not the attribute. Generated
  // tokens there would make it the call site, as macro output.
  const Signature& sig = pieces.fn.sig;
  print(out, pieces.fn.vis);
  out.token(sig.fn_kw).token(sig.name);
  print_declaration_form(out, sig.generics);
  emit_param_list(out, pieces, ParamList::Outer, &sig.parens);
  if (sig.output) print(out, *sig.output);
  print_where(out, sig.generics);
}

void emit_inner_attrs(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                      InnerForm form) {
  emit_target_feature(out, feature);
  if (form == InnerForm::UnsafeFn) emit_forbid_unsafe_op_in_unsafe_fn(out);
  if (pieces.attrs.inner_inline) emit_inline(out);
}

void emit_allow_repeated_signature_lints(TokenBuilder& out, const FunctionPieces& pieces) {
  // Clippy reports `too_many_arguments` for every function over its
  // threshold, macro output included: the user's function already gets it,
  // at the function. Only above the default threshold (7), so that a crate
  // forbidding the lint with a higher threshold in clippy.toml sees no
  // `allow` it would refuse for functions within it.
  constexpr std::size_t kClippyDefaultMaxArguments = 7;
  if (pieces.fn.sig.params.size() > kClippyDefaultMaxArguments) {
    emit_allow_clippy(out, "too_many_arguments");
  }
}

void emit_inner_signature(TokenBuilder& out, const FunctionPieces& pieces, ParamList list,
                          InnerForm form) {
  // `unsafe`, `fn` and the parentheses at the call site, so lints about the
  // item skip the inner function as macro output. The name keeps the user's
  // span: a signature error such as a missing lifetime then suggests the same
  // fix in both signatures, and rustc shows it once.
  const Signature& sig = pieces.fn.sig;
  if (form == InnerForm::UnsafeFn) out.ident("unsafe");
  out.ident("fn").token(pieces.inner_name);
  print_declaration_form(out, sig.generics);
  emit_param_list(out, pieces, list, nullptr);
  if (sig.output) print(out, *sig.output);
  print_where(out, sig.generics);
}

void emit_inner_function(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                         InnerForm form) {
  emit_inner_attrs(out, feature, pieces, form);
  emit_allow_repeated_signature_lints(out, pieces);
  emit_inner_signature(out, pieces, ParamList::Inner, form);
  print(out, pieces.fn.body);
}

void emit_call_args(TokenBuilder& out, const FunctionPieces& pieces) {
  out.group(Delimiter::Parenthesis, [&] {
    emit_comma_separated(out, pieces.param_names.size(),
                         [&](std::size_t i) { out.token(pieces.param_names[i]); });
  });
}

}  // namespace tfwrap
