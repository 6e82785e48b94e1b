#include "rewrite/item.hpp"

#include <string>

#include "rewrite/emit.hpp"
#include "rewrite/function.hpp"
#include "rewrite/impl.hpp"
#include "rewrite/module.hpp"
#include "rewrite/messages.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

TokenStream unsupported_item(ExpandContext& cx, const Item& item) {
  const SpanId span = item_span(item).value_or(cx.call_site);
  return cx.error(Error::at(span, kUnsupported));
}

TokenStream print_back(ExpandContext& cx, const Item& item) {
  TokenBuilder out = cx.builder();
  print(out, item);
  return std::move(out).finish();
}

/// A method among `members`, also one forwarded in an invisible group.
bool has_methods(const std::vector<ImplMember>& members) {
  for (const ImplMember& m : members) {
    if (m.kind() == ImplMember::Kind::Fn) return true;
    const ImplRaw* raw = m.as_raw();
    if (raw != nullptr && has_methods(raw->fragment)) return true;
  }
  return false;
}

}  // namespace

TokenStream process_item(ExpandContext& cx, const Feature& feature, Item&& item,
                         Unsupported unsupported) {
  if (auto* fn = item.as_fn()) {
    return process_function(cx, feature, std::move(*fn), std::nullopt);
  }
  if (auto* impl = item.as_impl()) {
    // An `unsafe impl Send for S {}` inside a rewritten module has nothing to
    // rewrite; refusing it would make such a module unusable. A `default`
    // block is refused first, as under the attribute.
    if (unsupported == Unsupported::PassThrough && impl->unsafe_kw && !impl->default_kw &&
        !has_methods(impl->items)) {
      return print_back(cx, item);
    }
    return process_impl(cx, feature, std::move(*impl));
  }
  if (auto* mod = item.as_mod()) {
    return process_mod(cx, feature, std::move(*mod), std::nullopt);
  }
  // Items forwarded in an invisible group: each is rewritten, and the
  // results, complete items, need no group around them.
  if (auto* raw = item.as_raw(); raw && !raw->fragment.empty()) {
    TokenBuilder out = cx.builder();
    for (Item& inner : raw->fragment) {
      out.append(process_item(cx, feature, std::move(inner), unsupported));
    }
    return std::move(out).finish();
  }
  if (unsupported == Unsupported::Reject) return unsupported_item(cx, item);
  return print_back(cx, item);
}

}  // namespace tfwrap
