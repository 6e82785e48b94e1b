// Matching an attribute's path against a fixed text such as "rustfmt::skip".
#pragma once

#include <string_view>

#include "syntax/tree.hpp"

namespace tfwrap {

/// True when `path` names exactly `expected` ("a::b"): the same number of
/// segments, each identifier printed exactly as its piece (`r#` kept), and no
/// segment with arguments. A leading `::` is ignored; empty pieces (from an
/// empty text or a stray "::") match nothing.
[[nodiscard]] bool is_path_eq(const Path& path, std::string_view expected);

}  // namespace tfwrap
