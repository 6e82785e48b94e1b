#include "rewrite/module.hpp"

#include "rewrite/emit.hpp"
#include "rewrite/item.hpp"
#include "rewrite/markers.hpp"
#include "rewrite/messages.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

enum class Verdict : unsigned char { Keep, Drop };

/// Removes the markers that name a feature of `filter`; the first one that
/// names none drops the item.
Result<Verdict> filter_attributes(Attributes& attrs, const CopyFeatures& filter) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    if (!is_marker(attrs[i])) {
      ++i;
      continue;
    }
    TFW_TRY(marker, read_marker(attrs[i]));
    if (!marker.feature || !has_feature(filter, *marker.feature)) return Verdict::Drop;
    attrs.erase(attrs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return Verdict::Keep;
}

/// One item of the module rewritten, or nothing when the filter drops it.
/// Items forwarded in an invisible group are taken one by one, their markers
/// read from each.
Result<TokenStream> rewrite_member(ExpandContext& cx, const Feature& feature, Item&& item,
                                   const std::optional<CopyFeatures>& filter,
                                   SpanId module_span) {
  if (auto* raw = item.as_raw(); raw && !raw->fragment.empty()) {
    TokenBuilder out = cx.builder();
    for (Item& inner : raw->fragment) {
      TFW_TRY(tokens, rewrite_member(cx, feature, std::move(inner), filter, module_span));
      out.append(tokens);
    }
    return std::move(out).finish();
  }
  if (filter) {
    Attributes* attrs = item_attrs(item);
    // A raw-token item has no attributes to read markers from.
    if (!attrs) return unsupported_at(module_span);
    TFW_TRY(verdict, filter_attributes(*attrs, *filter));
    if (verdict == Verdict::Drop) return TokenStream{};
  }
  return process_item(cx, feature, std::move(item), Unsupported::PassThrough);
}

}  // namespace

TokenStream process_mod(ExpandContext& cx, const Feature& feature, ModItem&& module,
                        std::optional<CopyFeatures> filter) {
  TokenBuilder out = cx.builder();
  if (!module.brace) {
    print(out, module);
    return std::move(out).finish();
  }
  // The module as `print` writes it, each item rewritten as it is reached;
  // a rewritten function is about a hundred flat tokens.
  constexpr std::size_t kTokensPerItem = 100;
  out.reserve(kTokensPerItem * module.items.size());
  print_mod_head(out, module);
  const SpanId module_span = item_span(module);
  std::optional<Error> failed;
  out.group_like(*module.brace, [&] {
    print_mod_inner_attrs(out, module);
    for (Item& item : module.items) {
      auto rewritten = rewrite_member(cx, feature, std::move(item), filter, module_span);
      if (!rewritten) {
        failed = std::move(rewritten).error();
        return;
      }
      out.append(*rewritten);
    }
  });
  if (failed) return cx.error(*failed);
  return std::move(out).finish();
}

}  // namespace tfwrap
