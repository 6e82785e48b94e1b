// Sorted tables of code point ranges, as the generated Unicode tables use.
#pragma once

#include <cstddef>
#include <span>

namespace tfwrap {

/// The inclusive range [lo, hi].
struct CodeRange {
  char32_t lo;
  char32_t hi;
};

/// True when `c` lies in one of the ranges of `table` (sorted, disjoint).
[[nodiscard]] inline bool in_ranges(std::span<const CodeRange> table, char32_t c) {
  // A binary search for the first range whose upper end is not below c.
  const CodeRange* first = table.data();
  const CodeRange* const end = first + table.size();
  std::size_t count = table.size();
  while (count > 0) {
    const std::size_t half = count / 2;
    if (first[half].hi < c) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first != end && first->lo <= c;
}

}  // namespace tfwrap
