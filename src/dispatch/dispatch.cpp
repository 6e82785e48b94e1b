// The body of `#[tfwrap::dispatch]`: the specialised module it sits on is
// handed on with its tests made plain functions of every copy, and a module
// of the same name is added beside the copies with an entry point per
// function, the copies' table and each copy's tests.
#include <string>

#include "args/specialize_args.hpp"
#include "dispatch/copy_tests.hpp"
#include "dispatch/dispatch_args.hpp"
#include "dispatch/entry_module.hpp"
#include "dispatch/entry_points.hpp"
#include "expand.hpp"
#include "rewrite/fragments.hpp"
#include "specialize/specialize.hpp"
#include "syntax/parse.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// `unsafe_target_feature_specialize` at the end of an outer attribute's
/// path (`tfwrap::…`, `$crate::tfwrap::…`, or bare).
bool is_specialize(const Attribute& attr) {
  if (attr.style != AttrStyle::Outer || attr.path.segments.empty()) return false;
  const PathSegment& last = attr.path.segments.back();
  return last.arguments.empty() && last.ident.text == "unsafe_target_feature_specialize";
}

/// The names the entry-point module gives its own items, which no entry
/// point, import or wrapper module of the user's may take there.
std::optional<Error> reserved_name_taken(const EntryModule& entry) {
  for (const EntryPoint& point : entry.points) {
    if (point.fn->sig.name.text == "copies") {
      return Error::at(point.fn->sig.name.span,
                       "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                       "the entry points: rename this function");
    }
  }
  // The test wrappers stand in modules named like the tests' own, or like
  // the tests themselves at the top.
  for (const CopyTest& test : entry.tests) {
    const Token& name = test.modules.empty() ? test.fn->sig.name : test.modules.front()->name;
    if (name.text != "copies") continue;
    if (test.modules.empty()) {
      return Error::at(name.span,
                       "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                       "the entry points, where each copy's tests are run: rename this test");
    }
    return Error::at(name.span,
                     "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                     "the entry points, where each copy's tests are run: rename this module");
  }
  // Inside the groups of a `use` tree too (`use a::{b as copies}`), which
  // the bridge sends without their content.
  static constexpr std::string_view copies[] = {"copies"};
  for (const Item* item : entry.items) {
    const OtherItem* use = repeated_use(*item, entry.defined);
    if (!use) continue;
    if (const auto at = find_ident(use->rest, copies, Match::Name)) {
      return Error::at(*at,
                       "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                       "the entry points: import it under another name");
    }
  }
  return std::nullopt;
}

/// The module handed on, and beside it the entry-point module or the errors
/// that replace it alone.
TokenStream dispatch_output(ExpandContext& cx, ModItem& module, const std::vector<CopyPlan>& plans,
                            const DispatchArgs& options) {
  // Before the tests are adapted: a test made `pub(crate)` is no entry point.
  const std::vector<const Item*> items = module_items(module);
  const std::vector<std::string_view> defined = defined_names(items);
  const TokenBuilder scratch = cx.builder();
  const EntryPoints chosen = choose_entry_points(scratch, items, defined, plans,
                                                 options.fallback.has_value(), kTableNames);
  const std::vector<CopyTest> tests = adapt_tests(cx, module, plans);
  const EntryModule entry{.module = module,
                          .plans = plans,
                          .points = chosen.points,
                          .tests = tests,
                          .args = options,
                          .items = items,
                          .defined = defined};

  TokenBuilder out = cx.builder();
  print(out, module);
  // These replace the entry-point module only.
  if (auto taken = reserved_name_taken(entry)) {
    print_compile_error(out, *taken);
    return std::move(out).finish();
  }
  if (!chosen.errors.empty()) {
    for (const Error& error : chosen.errors) print_compile_error(out, error);
    return std::move(out).finish();
  }
  emit_entry_module(cx, out, entry);
  return parenthesize_fragments(std::move(out).finish());
}

/// The output, or the error that replaces the whole module.
Result<TokenStream> expand_dispatch(ExpandContext& cx, const TokenStream& args,
                                    const TokenStream& item) {
  cx.names.read_from(item);
  TFW_TRY(options, parse_dispatch_args(args, cx.call_site));
  TFW_TRY(module, parse_mod_item(item, cx.call_site));
  // Attributes other than macros (docs, `cfg`) may stand around them.
  const Attribute* found = nullptr;
  for (const Attribute& attr : module.attrs) {
    if (is_specialize(attr)) {
      found = &attr;
      break;
    }
  }
  if (!found) {
    return Error::at(cx.call_site,
                     "#[tfwrap::dispatch] needs "
                     "#[tfwrap::unsafe_target_feature_specialize(...)] below it on the "
                     "same module (above it, the specialise attribute hands it on to "
                     "each copy)");
  }
  if (!module.brace) {
    return Error::at(module.name.span,
                     "#[tfwrap::dispatch] needs the module's items in braces here");
  }
  const Attribute& specialize = *found;
  const Token& brackets = specialize.brackets.flat().front();
  TFW_TRY(list, parse_specialize_args(specialize.list_content(),
                                      specialize.list.empty()
                                          ? brackets.close_span
                                          : specialize.list.flat().front().close_span));
  TFW_TRY(plans, plan_copies(cx.arena, list, module.name));
  if (plans.empty()) return Error::at(specialize.span(), "#[tfwrap::dispatch] needs one copy at least");
  if (plans.size() > kMaxCopies) {
    return Error::at(plans[kMaxCopies].arg->lit().span,
                     "#[tfwrap::dispatch] chooses among 15 copies at most");
  }
  if (options.fallback && !options.fallback->segments.empty()) {
    const Token& last = options.fallback->segments.back().ident;
    for (const CopyPlan& plan : plans) {
      if (last.text != plan.name) continue;
      return Error::at(last.span, {"the fallback `", plan.name,
                                   "` is a copy, which would run unchecked on a "
                                   "CPU without its features"});
    }
  }

  return dispatch_output(cx, module, plans, options);
}

}  // namespace

TokenStream dispatch(ExpandContext& cx, const TokenStream& args, const TokenStream& item) {
  Result<TokenStream> out = expand_dispatch(cx, args, item);
  if (!out) return cx.error(out.error());
  return std::move(*out);
}

}  // namespace tfwrap
