#include "rewrite/impl.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "rewrite/emit.hpp"
#include "rewrite/function.hpp"
#include "rewrite/method.hpp"
#include "rewrite/messages.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

ImplContext context_of(const ImplItem& impl) {
  return ImplContext{
      .generics = impl.generics,
      .self_ty = impl.self_ty,
      .self_ty_elided = impl.self_ty_elided,
      .trait_path = impl.trait_part ? &impl.trait_part->path : nullptr,
      .trait_elided = impl.trait_part ? std::span<const Token* const>(impl.trait_part->elided)
                                      : std::span<const Token* const>{},
  };
}

FnItem function_of(ImplFn method) {
  return FnItem{.attrs = std::move(method.attrs),
                .vis = std::move(method.vis),
                .sig = std::move(method.sig),
                .body = std::move(method.body)};
}

/// `member`, or for members forwarded in an invisible group the members
/// inside it, appended to `out`. The rewritten members are complete and need
/// no group around them.
void flatten_into(std::vector<ImplMember>& out, ImplMember member) {
  ImplRaw* raw = member.as_raw();
  if (raw == nullptr || raw->fragment.empty()) {
    out.push_back(std::move(member));
    return;
  }
  for (ImplMember& inner : raw->fragment) flatten_into(out, std::move(inner));
}

/// The clippy lint that holds `method` of this trait impl to one canonical
/// body, if any: `clone` of `Clone` (`*self` on a `Copy` type) and
/// `partial_cmp` of `PartialOrd` (`Some(self.cmp(other))` on an `Ord`
/// type). A rewritten method's body is the call of the inner function,
/// never that form, so the lint would fire on the macro's tokens whatever
/// the user wrote. Clippy reads its level at the impl, not at the method.
std::optional<std::string_view> canonical_body_lint(const ImplItem& impl, const ImplFn& method) {
  if (!impl.trait_part || impl.trait_part->path.segments.empty() || method.sig.unsafe_kw) {
    return std::nullopt;
  }
  const Token& trait = impl.trait_part->path.segments.back().ident;
  if (ident_prints_as(trait, "Clone") && ident_prints_as(method.sig.name, "clone")) {
    return "non_canonical_clone_impl";
  }
  if (ident_prints_as(trait, "PartialOrd") && ident_prints_as(method.sig.name, "partial_cmp")) {
    return "non_canonical_partial_ord_impl";
  }
  return std::nullopt;
}

}  // namespace

TokenStream process_impl(ExpandContext& cx, const Feature& feature, ImplItem&& impl) {
  auto unsupported = [&](const Token& at) {
    return cx.error(Error::at(at.span, kUnsupported));
  };
  if (impl.default_kw) return unsupported(*impl.default_kw);
  if (impl.unsafe_kw) return unsupported(*impl.unsafe_kw);

  std::vector<ImplMember> members;
  members.reserve(impl.items.size());
  for (ImplMember& member : impl.items) flatten_into(members, std::move(member));
  impl.items.clear();
  impl.items.reserve(members.size());
  const ImplContext context = context_of(impl);
  // An inherent impl's methods get sibling methods: one namespace for all.
  const InputNames::Claims sibling_names(cx.names);
  std::optional<std::string_view> allowed_lint;
  for (ImplMember& member : members) {
    ImplFn* method = member.as_fn();
    if (!method) {
      impl.items.push_back(std::move(member));
      continue;
    }
    if (method->default_kw) return unsupported(*method->default_kw);
    if (cx.rustc.has_clippy_canonical_impl_lints()) {
      if (auto lint = canonical_body_lint(impl, *method)) allowed_lint = lint;
    }
    TokenStream rewritten = process_function(cx, feature, function_of(std::move(*method)), context);
    impl.items.emplace_back(ImplRaw{.tokens = std::move(rewritten), .fragment = {}});
  }

  TokenBuilder out = cx.builder();
  if (allowed_lint) emit_allow_clippy(out, *allowed_lint);
  print(out, impl);
  return std::move(out).finish();
}

}  // namespace tfwrap
