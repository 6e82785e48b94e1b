/*
 * Picks out the macro attribute of an item, detaches it and feeds what is left of the item to the
 * matching macro body. find_invocation yields an index and a kind, take_invocation uses the index
 * to move that attribute out of the same list, and run_macro chooses the body by the kind. The
 * index is a plain position, so the list must not change between the first two calls.
 */
#include "invocation.hpp"

#include "compile_error.hpp"
#include "diagnostic.hpp"
#include "expand.hpp"
#include "syntax/builder.hpp"

namespace tfwrap::cli {

namespace {

std::optional<MacroKind> macro_named(const Token& ident) {
  // The compiler resolves `r#name` like `name`.
  if (ident.text == "unsafe_target_feature") return MacroKind::TargetFeature;
  if (ident.text == "unsafe_target_feature_specialize") return MacroKind::Specialize;
  if (ident.text == "dispatch") return MacroKind::Dispatch;
  return std::nullopt;
}

std::optional<MacroKind> macro_of(const Attribute& attr) {
  if (attr.style != AttrStyle::Outer) return std::nullopt;
  const auto& segments = attr.path.segments;
  for (const PathSegment& s : segments) {
    if (!s.arguments.empty()) return std::nullopt;
  }
  if (segments.size() == 1 && !attr.path.leading_colon) return macro_named(segments[0].ident);
  // The leading `::` is not tested here, so `::tfwrap::dispatch` matches like `tfwrap::dispatch`,
  // while `::dispatch` has already failed the one-segment test.
  if (segments.size() == 2 && segments[0].ident.text == "tfwrap") {
    return macro_named(segments[1].ident);
  }
  return std::nullopt;
}

}  // namespace

std::string_view macro_name(MacroKind kind) {
  switch (kind) {
    case MacroKind::TargetFeature: return "unsafe_target_feature";
    case MacroKind::Specialize: return "unsafe_target_feature_specialize";
    // Leaves the switch for the final return, so a kind without a case of its own would also be
    // named `dispatch`.
    case MacroKind::Dispatch: break;
  }
  return "dispatch";
}

std::optional<Invocation> find_invocation(const Attributes& attrs) {
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (auto kind = macro_of(attrs[i])) return Invocation{i, *kind};
  }
  return std::nullopt;
}

MacroCall take_invocation(const Invocation& inv, Attributes& attrs, SourceMap& map) {
  Attribute attr = std::move(attrs[inv.attr_index]);
  attrs.erase(attrs.begin() + static_cast<std::ptrdiff_t>(inv.attr_index));
  const auto brackets = attr.brackets.flat();
  // The head token of the bracket group carries the span of its `]`. Without bracket tokens the
  // call site shrinks to the `#`.
  const SpanId close = brackets.empty() ? attr.pound.span : brackets.front().close_span;
  const SpanId call_site = map.add(span_range(map, attr.pound.span, close));
  return MacroCall{inv.kind, std::move(attr), call_site};
}

TokenStream run_macro(const MacroCall& call, Arena& arena, const TokenStream& item,
                      RustcVersion rustc) {
  // Refuses `#[dispatch = "x"]` with error tokens in place of an expansion, so the caller gets a
  // stream either way.
  if (call.attr.form == AttrForm::NameValue) {
    return error_tokens(arena, call.call_site, "key-value macro attributes are not supported");
  }
  const TokenStream args = call.attr.form == AttrForm::List ? call.attr.list_content()
                                                            : TokenStream();
  ExpandContext cx{arena, call.call_site, nullptr, rustc};
  switch (call.kind) {
    case MacroKind::TargetFeature: return unsafe_target_feature(cx, args, item);
    case MacroKind::Specialize: return unsafe_target_feature_specialize(cx, args, item);
    case MacroKind::Dispatch: break;
  }
  return dispatch(cx, args, item);
}

TokenStream error_tokens(Arena& arena, SpanId span, std::string message) {
  return ExpandContext{arena, span}.error(Error::at(span, std::move(message)));
}

}  // namespace tfwrap::cli
