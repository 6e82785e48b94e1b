// Formatting the output with rustfmt, when it is installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tfwrap::cli {

/// `source` formatted by `rustfmt --edition EDITION` (looked up on PATH, run
/// without a shell, its diagnostics discarded), or nullopt when rustfmt is
/// absent, fails or is killed.
[[nodiscard]] std::optional<std::string> format_with_rustfmt(std::string_view source,
                                                             std::string_view edition);

}  // namespace tfwrap::cli
