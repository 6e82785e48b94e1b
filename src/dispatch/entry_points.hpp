// Which functions of a specialised module get an entry point, and how each
// copy holds them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "specialize/specialize.hpp"
#include "syntax/builder.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The entry points test the copies one bit each of one `u32`, beside the
/// bits that say what was detected.
inline constexpr std::size_t kMaxCopies = 15;

/// One function the entry-point module makes safe to call on any CPU.
struct EntryPoint {
  /// The first version in source order that a copy keeps: its signature,
  /// `#[doc]` and `#[cfg]` attributes are the entry point's.
  const FnItem* fn = nullptr;
  /// Per copy, the version it keeps, or null when it has none.
  std::array<const FnItem*, kMaxCopies> version_in{};
  /// Every copy has it.
  bool everywhere = false;
  /// It becomes a safe `fn` pointer in the copies' table: safe, no type or
  /// const parameters, no where clause, and only lifetimes its parameters
  /// bind late (no bounds, each named by a parameter type).
  bool in_table = false;
};

/// The module's functions that get an entry point, in source order: every
/// function directly in the module that is not private, a `#[test]`,
/// `const`, `async`, `extern`, variadic or rejected by the rewrite
/// (receivers, patterns, parameter attributes), does not return `impl
/// Trait`, names no item the module defines (`defined`) in its signature,
/// and is present in every copy (with
/// `fallback`, in one at least). A copy has a function when exactly one
/// version of it passes the copy's markers with the `#[cfg]` of the first.
/// Versions whose types, generics or qualifiers differ are errors, one per
/// function, at the first differing token. Functions named in `reserved`
/// are kept out of the table (its own item names, which its glob import of
/// the module would lose to). `scratch` makes the texts compared. At most
/// `kMaxCopies` plans.
struct EntryPoints {
  std::vector<EntryPoint> points;
  std::vector<Error> errors;
};
[[nodiscard]] EntryPoints choose_entry_points(const TokenBuilder& scratch,
                                              const std::vector<const Item*>& items,
                                              std::span<const std::string_view> defined,
                                              const std::vector<CopyPlan>& plans,
                                              bool with_fallback,
                                              std::span<const std::string_view> reserved);

/// The items directly in the module, those forwarded in invisible groups
/// taken one by one.
[[nodiscard]] std::vector<const Item*> module_items(const ModItem& module);

/// The names the module defines: its functions, modules, types, traits,
/// constants and statics.
[[nodiscard]] std::vector<std::string_view> defined_names(const std::vector<const Item*>& items);

/// `item` when it is a `use` item the entry-point module repeats: one
/// without a marker that does not reach into the module itself (`use
/// self::x`, or a path starting with a name the module defines), which the
/// entry-point module, beside the copies, cannot import; null otherwise.
[[nodiscard]] const OtherItem* repeated_use(const Item& item,
                                            std::span<const std::string_view> defined);

/// Whether the `#[cfg]` attributes of `a` and `b` are written alike.
[[nodiscard]] bool same_cfgs(const TokenBuilder& scratch, const Attributes& a,
                             const Attributes& b);

/// Which identifiers `find_ident` looks for.
enum class Match : unsigned char {
  Name,        // one whose text is among the names
  Keyword,     // one of the names, not raw
  NotKeyword,  // any but those
};

/// The span of the first identifier of `tokens`, at any depth (the content
/// of lazy groups included), that `match` picks by `names`.
[[nodiscard]] std::optional<SpanId> find_ident(const TokenStream& tokens,
                                               std::span<const std::string_view> names,
                                               Match match);

/// True for `pub(self)` and no visibility at all.
[[nodiscard]] bool is_private(const Visibility& vis);

}  // namespace tfwrap
