// A list of names, as views: whether it holds one.
#pragma once

#include <span>
#include <string_view>

namespace tfwrap {

/// True when `names` holds `name` exactly as written.
[[nodiscard]] inline bool contains_name(std::span<const std::string_view> names,
                                        std::string_view name) {
  for (const std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace tfwrap
