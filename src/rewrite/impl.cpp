#include "rewrite/impl.hpp"

#include <string>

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
      .trait_path = impl.trait_part ? std::optional<Path>(impl.trait_part->path) : std::nullopt,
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
  auto* raw = std::get_if<ImplRaw>(&member);
  if (raw == nullptr || raw->fragment.empty()) {
    out.push_back(std::move(member));
    return;
  }
  for (ImplMember& inner : raw->fragment) flatten_into(out, std::move(inner));
}

}  // namespace

TokenStream process_impl(ExpandContext& cx, const Feature& feature, ImplItem&& impl) {
  auto unsupported = [&](const Token& at) {
    return cx.error(unsupported_at(at.span));
  };
  if (impl.default_kw) return unsupported(*impl.default_kw);
  if (impl.unsafe_kw) return unsupported(*impl.unsafe_kw);

  std::vector<ImplMember> members;
  members.reserve(impl.items.size());
  for (ImplMember& member : impl.items) flatten_into(members, std::move(member));
  impl.items.clear();
  impl.items.reserve(members.size());
  const ImplContext context = context_of(impl);
  for (ImplMember& member : members) {
    auto* method = std::get_if<ImplFn>(&member);
    if (!method) {
      impl.items.push_back(std::move(member));
      continue;
    }
    if (method->default_kw) return unsupported(*method->default_kw);
    TokenStream rewritten = process_function(cx, feature, function_of(std::move(*method)), context);
    impl.items.emplace_back(ImplRaw{.tokens = std::move(rewritten), .fragment = {}});
  }

  TokenBuilder out = cx.builder();
  print(out, impl);
  return std::move(out).finish();
}

}  // namespace tfwrap
