// The body of `unsafe_target_feature`: parse the feature string, then the
// item, then rewrite it. Specialisation has its own body (specialize/).
#include "expand.hpp"

#include "rewrite/emit.hpp"
#include "rewrite/feature.hpp"
#include "rewrite/fragments.hpp"
#include "rewrite/item.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {

TokenStream unsafe_target_feature(ExpandContext& cx, const TokenStream& args,
                                  const TokenStream& item) {
  auto feature = parse_string_literal_only(args, cx.call_site);
  if (!feature) return cx.error(feature.error());
  cx.names.read_from(item);
  auto parsed = parse_item(item, cx.call_site);
  if (!parsed) return cx.error(parsed.error());
  return parenthesize_fragments(process_item(cx, Feature::of(cx.arena, *feature), std::move(parsed).value(),
                                              Unsupported::Reject));
}

}  // namespace tfwrap
