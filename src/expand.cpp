// The two macro bodies: parse the arguments, then the item, then rewrite.
#include "expand.hpp"

#include "rewrite/emit.hpp"
#include "rewrite/item.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

TokenStream unsafe_target_feature(ExpandContext& cx, const TokenStream& args,
                                  const TokenStream& item) {
  auto feature = parse_string_literal_only(args, cx.call_site);
  if (!feature) return error_stream(cx.arena, cx.call_site, feature.error());
  auto parsed = parse_item(item, cx.call_site);
  if (!parsed) return error_stream(cx.arena, cx.call_site, parsed.error());
  return process_item(cx, *feature, std::move(parsed).value(), Unsupported::Reject);
}

// Module specialisation is not built yet: the module is parsed and returned
// as written, which keeps the bridge's round trip observable.
TokenStream unsafe_target_feature_specialize(ExpandContext& cx, const TokenStream& /*args*/,
                                             const TokenStream& item) {
  auto parsed = parse_mod_item(item, cx.call_site);
  if (!parsed) return error_stream(cx.arena, cx.call_site, parsed.error());
  TokenBuilder out(cx.arena, cx.call_site);
  print(out, *parsed);
  return std::move(out).finish();
}

}  // namespace tfwrap
