#include "rewrite/impl.hpp"

#include <string>

#include "rewrite/emit.hpp"
#include "rewrite/function.hpp"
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

}  // namespace

TokenStream process_impl(ExpandContext& cx, const Token& feature, ImplItem impl) {
  auto unsupported = [&](const Token& at) {
    return error_stream(cx.arena, cx.call_site, unsupported_at(at.span));
  };
  if (impl.default_kw) return unsupported(*impl.default_kw);
  if (impl.unsafe_kw) return unsupported(*impl.unsafe_kw);

  std::vector<ImplMember> members = std::move(impl.items);
  impl.items.clear();
  impl.items.reserve(members.size());
  for (ImplMember& member : members) {
    auto* method = std::get_if<ImplFn>(&member);
    if (!method) {
      impl.items.push_back(std::move(member));
      continue;
    }
    if (method->default_kw) return unsupported(*method->default_kw);
    TokenStream rewritten =
        process_function(cx, feature, function_of(std::move(*method)), context_of(impl));
    impl.items.emplace_back(ImplRaw{.tokens = std::move(rewritten)});
  }

  TokenBuilder out(cx.arena, cx.call_site);
  print(out, impl);
  return std::move(out).finish();
}

}  // namespace tfwrap
