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
#include "rewrite/markers.hpp"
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
std::optional<Error> reserved_name_taken(const std::vector<EntryPoint>& points,
                                         const std::vector<const OtherItem*>& uses) {
  for (const EntryPoint& point : points) {
    if (point.fn->sig.name.text == "copies") {
      return Error::at(point.fn->sig.name.span,
                       "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                       "the entry points: rename this function");
    }
  }
  // Inside the groups of a `use` tree too (`use a::{b as copies}`), which
  // the bridge sends without their content.
  struct Finder {
    std::optional<SpanId> at;
    WalkStep token(const Token& t) {
      if (!t.is_ident() || t.text != "copies") return WalkStep::Continue;
      at = t.span;
      return WalkStep::Stop;
    }
  };
  for (const OtherItem* use : uses) {
    Finder finder;
    if (walk(use->rest, finder) == WalkStep::Stop) {
      return Error::at(*finder.at,
                       "`copies` is the name of the table module #[tfwrap::dispatch] adds to "
                       "the entry points: import it under another name");
    }
  }
  return std::nullopt;
}

bool is_marked(const Attributes& attrs) {
  for (const Attribute& attr : attrs) {
    if (is_marker(attr)) return true;
  }
  return false;
}

}  // namespace

TokenStream dispatch(ExpandContext& cx, const TokenStream& args, const TokenStream& item) {
  cx.names.read_from(item);
  auto options = parse_dispatch_args(args, cx.call_site);
  if (!options) return cx.error(options.error());
  auto module = parse_mod_item(item, cx.call_site);
  if (!module) return cx.error(module.error());
  // Attributes other than macros (docs, `cfg`) may stand around them.
  const Attribute* found = nullptr;
  for (const Attribute& attr : module->attrs) {
    if (is_specialize(attr)) {
      found = &attr;
      break;
    }
  }
  if (!found) {
    return cx.error(Error::at(cx.call_site,
                              "#[tfwrap::dispatch] needs "
                              "#[tfwrap::unsafe_target_feature_specialize(...)] below it on the "
                              "same module (above it, the specialise attribute hands it on to "
                              "each copy)"));
  }
  if (!module->brace) {
    return cx.error(Error::at(module->name.span,
                              "#[tfwrap::dispatch] needs the module's items in braces here"));
  }
  const Attribute& specialize = *found;
  const Token& brackets = specialize.brackets.flat().front();
  auto list = parse_specialize_args(specialize.list_content(),
                                    specialize.list.empty() ? brackets.close_span
                                                            : specialize.list.flat().front().close_span);
  if (!list) return cx.error(list.error());
  auto plans = plan_copies(*list, module->name);
  if (!plans) return cx.error(plans.error());
  if (plans->empty()) {
    return cx.error(Error::at(specialize.span(), "#[tfwrap::dispatch] needs one copy at least"));
  }
  if (plans->size() > kMaxCopies) {
    return cx.error(Error::at((*plans)[kMaxCopies].arg->lit().span,
                              "#[tfwrap::dispatch] chooses among 15 copies at most"));
  }
  if (options->fallback && !options->fallback->segments.empty()) {
    const Token& last = options->fallback->segments.back().ident;
    for (const CopyPlan& plan : *plans) {
      if (last.text != plan.name) continue;
      return cx.error(Error::at(last.span, {"the fallback `", plan.name,
                                            "` is a copy, which would run unchecked on a "
                                            "CPU without its features"}));
    }
  }

  const std::vector<CopyTest> tests = adapt_tests(cx, *module, *plans);
  const std::vector<const Item*> items = module_items(*module);
  const TokenBuilder scratch = cx.builder();
  const EntryPoints chosen =
      choose_entry_points(scratch, items, *plans, options->fallback.has_value(), kTableNames);
  EntryModule entry{.module = *module,
                    .plans = *plans,
                    .points = chosen.points,
                    .tests = tests,
                    .args = *options,
                    .uses = {}};
  const std::vector<std::string_view> defined = defined_names(items);
  for (const Item* item : items) {
    const OtherItem* other = item->as_other();
    if (!other || other->kind != OtherKind::Use || is_marked(other->attrs) ||
        imports_from_inside(*other, defined)) {
      continue;
    }
    entry.uses.push_back(other);
  }

  TokenBuilder out = cx.builder();
  print(out, *module);
  if (auto taken = reserved_name_taken(chosen.points, entry.uses)) {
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

}  // namespace tfwrap
