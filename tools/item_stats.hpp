// `--stats`: how many items the syntax tree holds in a structured form and
// how many only as raw tokens.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "syntax/tree.hpp"

namespace tfwrap::cli {

/// Item kinds counted separately, module items and associated items alike.
enum class StatKind : unsigned char {
  Fn, Impl, Mod, Const, Enum, ExternCrate, ForeignMod, Macro, Static, Struct, Trait,
  TraitAlias, TypeAlias, Union, Use, Method, AssocConst, AssocType, AssocMacro, Raw, RawAssoc,
  Count_
};

struct ItemStats {
  std::array<std::size_t, static_cast<std::size_t>(StatKind::Count_)> by_kind{};

  [[nodiscard]] std::size_t count(StatKind k) const {
    return by_kind[static_cast<std::size_t>(k)];
  }
  [[nodiscard]] std::size_t raw() const { return count(StatKind::Raw) + count(StatKind::RawAssoc); }
  [[nodiscard]] std::size_t total() const;
};

/// Counts the items of `file`, of its modules and of its `impl` blocks at any
/// depth (an `impl` or module counts itself and its contents).
[[nodiscard]] ItemStats count_items(const File& file);

/// Adds `item` to `stats` the same way (for a file walked an item at a time).
void count_item(ItemStats& stats, const Item& item);

/// `items N structured S raw R`, then `kinds` and each kind that occurs with
/// its count (`kinds fn 3 impl 1 method 2`), one line each.
[[nodiscard]] std::string format_stats(const ItemStats& stats);

}  // namespace tfwrap::cli
