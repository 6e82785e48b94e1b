// Recognising and calling the macro attributes on an item.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lexer/source_map.hpp"
#include "rustc_version.hpp"
#include "syntax/arena.hpp"
#include "syntax/stream.hpp"
#include "syntax/tree.hpp"

namespace tfwrap::cli {

enum class MacroKind : unsigned char { TargetFeature, Specialize, Dispatch };

struct Invocation {
  std::size_t attr_index;
  MacroKind kind;
};

/// The first outer attribute of `attrs` that names one of the macros:
/// `name`, `tfwrap::name` or `::tfwrap::name`, with no generic arguments.
[[nodiscard]] std::optional<Invocation> find_invocation(const Attributes& attrs);

/// One macro call, its attribute taken off the item.
struct MacroCall {
  MacroKind kind;
  Attribute attr;
  /// A new span from the attribute's `#` to its `]`.
  SpanId call_site;
};

/// Removes the invoking attribute from `attrs` and adds its call site to `map`.
[[nodiscard]] MacroCall take_invocation(const Invocation& inv, Attributes& attrs, SourceMap& map);

/// Runs the macro body with the attribute's arguments (the list's content;
/// none for a bare attribute) and `item`, the item without the attribute.
[[nodiscard]] TokenStream run_macro(const MacroCall& call, Arena& arena, const TokenStream& item,
                                    RustcVersion rustc);

/// The compile-error form of `message` at `span`.
[[nodiscard]] TokenStream error_tokens(Arena& arena, SpanId span, std::string message);

[[nodiscard]] std::string_view macro_name(MacroKind kind);

}  // namespace tfwrap::cli
