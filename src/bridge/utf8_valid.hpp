// Whole-text UTF-8 validation for texts crossing the bridge.
#pragma once

#include <string_view>

#include "syntax/utf8.hpp"

namespace tfwrap {

/// True when every byte of `text` belongs to a well-formed UTF-8 character.
[[nodiscard]] inline bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}

}  // namespace tfwrap
