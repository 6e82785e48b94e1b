// Sorted tables of code point ranges, as the generated Unicode tables use.
#pragma once

#include <algorithm>
#include <span>

namespace tfwrap {

/// The inclusive range [lo, hi].
struct CodeRange {
  char32_t lo;
  char32_t hi;
};

/// True when `c` lies in one of the ranges of `table` (sorted, disjoint).
[[nodiscard]] inline bool in_ranges(std::span<const CodeRange> table, char32_t c) {
  // First range whose upper end is not below c.
  auto it = std::lower_bound(table.begin(), table.end(), c,
                             [](const CodeRange& r, char32_t v) { return r.hi < v; });
  return it != table.end() && it->lo <= c;
}

}  // namespace tfwrap
