// The body of `unsafe_target_feature_specialize`: parse the arguments, then
// the module; emit one renamed, filtered and rewritten copy per argument, a
// conditional one guarded by `#[cfg(predicate)]`.
#include "specialize/specialize.hpp"

#include "args/specialize_args.hpp"
#include "expand.hpp"
#include "rewrite/emit.hpp"
#include "rewrite/fragments.hpp"
#include "rewrite/markers.hpp"
#include "rewrite/module.hpp"
#include "syntax/identifier.hpp"
#include "syntax/parse.hpp"

namespace tfwrap {

Result<std::vector<CopyPlan>> plan_copies(Arena& arena, const SpecializeArgs& list,
                                          const Token& module_name) {
  std::vector<CopyPlan> plans;
  plans.reserve(list.args.size());
  for (const SpecializeArg& arg : list.args) {
    const Token& lit = arg.lit();
    Feature feature = Feature::of(arena, lit);
    const std::string_view name = arena.store(copy_name_of(module_name, feature.copy_features()));
    // The compiler cannot make such a name an identifier; say why at the
    // feature string rather than failing the whole expansion opaquely.
    if (!is_valid_identifier(name, IdentForm::Plain)) {
      return Error::at(lit.span, {"`", name,
                                  "` is not a valid module name: feature strings used by "
                                  "unsafe_target_feature_specialize may hold only identifier "
                                  "characters, commas and spaces"});
    }
    plans.push_back(CopyPlan{.arg = &arg, .feature = std::move(feature), .name = name});
  }
  return plans;
}

CopyFeatures features_of(const std::vector<CopyPlan>& plans) {
  CopyFeatures features;
  for (const CopyPlan& plan : plans) {
    for (const std::string_view feature : plan.feature.copy_features()) {
      if (!has_feature(features, feature)) features.push_back(feature);
    }
  }
  return features;
}

namespace {

TokenStream make_copy(ExpandContext& cx, ModItem&& copy, const CopyPlan& plan) {
  copy.name = renamed(copy.name, plan.name);
  if (const TokenStream* predicate = plan.arg->condition()) {
    // `cfg` at the feature string's span.
    copy.attrs.push_back(list_attribute(cx.builder(), "cfg", plan.arg->lit().span, *predicate));
  }
  return process_mod(cx, plan.feature, std::move(copy), plan.feature.copy_features());
}

}  // namespace

std::string copy_name_of(const Token& module_name, const CopyFeatures& pieces) {
  std::string name(module_name.text);
  name += '_';
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) name += '_';
    name += pieces[i];
  }
  // Dotted features (`sse4.1`) keep their dot in the filter, not in the name.
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

TokenStream unsafe_target_feature_specialize(ExpandContext& cx, const TokenStream& args,
                                             const TokenStream& item) {
  auto list = parse_specialize_args(args, cx.call_site);
  if (!list) return cx.error(list.error());
  cx.names.read_from(item);
  auto module = parse_mod_item(item, cx.call_site);
  if (!module) return cx.error(module.error());
  auto plans = plan_copies(cx.arena, *list, module->name);
  if (!plans) return cx.error(plans.error());
  // Checked once for all copies: a marker no copy matches would drop its
  // item from each of them. Every such marker is reported, as rustc reports
  // every error of a file.
  if (!plans->empty()) {
    const std::vector<Error> errors = unmatched_markers(*module, features_of(*plans));
    if (!errors.empty()) {
      TokenBuilder out = cx.builder();
      for (const Error& error : errors) print_compile_error(out, error);
      return std::move(out).finish();
    }
  }

  TokenBuilder out = cx.builder();
  for (std::size_t k = 0; k < plans->size(); ++k) {
    // Each copy is rewritten from a tree of its own, which consumes it: the
    // module is parsed again (its groups are fetched already) rather than
    // copied, so the tree needs no copies at all.
    Result<ModItem> copy = k == 0 ? std::move(module) : parse_mod_item(item, cx.call_site);
    if (!copy) return cx.error(copy.error());
    out.append(make_copy(cx, std::move(*copy), (*plans)[k]));
  }
  return parenthesize_fragments(std::move(out).finish());
}

}  // namespace tfwrap
