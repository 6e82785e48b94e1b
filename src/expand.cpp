// Temporary bodies: parse the inputs and return the item unchanged.
#include "expand.hpp"

#include "compile_error.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {
TokenStream error_output(ExpandContext& cx, const Error& e) {
  TokenBuilder out(cx.arena, cx.call_site);
  print_compile_error(out, e);
  return std::move(out).finish();
}
}  // namespace

TokenStream unsafe_target_feature(ExpandContext& cx, const TokenStream& args,
                                  const TokenStream& item) {
  auto feature = parse_string_literal_only(args, cx.call_site);
  if (!feature) return error_output(cx, feature.error());
  auto parsed = parse_item(item, cx.call_site);
  if (!parsed) return error_output(cx, parsed.error());
  TokenBuilder out(cx.arena, cx.call_site);
  print(out, *parsed);
  return std::move(out).finish();
}

TokenStream unsafe_target_feature_specialize(ExpandContext& cx, const TokenStream& /*args*/,
                                             const TokenStream& item) {
  auto parsed = parse_mod_item(item, cx.call_site);
  if (!parsed) return error_output(cx, parsed.error());
  TokenBuilder out(cx.arena, cx.call_site);
  print(out, *parsed);
  return std::move(out).finish();
}

}  // namespace tfwrap
