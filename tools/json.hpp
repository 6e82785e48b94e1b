// The `--json` report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.hpp"

namespace tfwrap::cli {

/// `text` as a JSON string, quotes included. Control characters become
/// `\u00XX`; well-formed UTF-8 passes through, and a byte that is not part of
/// it becomes U+FFFD.
[[nodiscard]] std::string json_string(std::string_view text);

/// `{"output": "...", "errors": [{"message": "...", "line": L, "column": C,
/// "end_line": L2, "end_column": C2}, ...]}` and a newline.
[[nodiscard]] std::string expansion_report_json(std::string_view output,
                                                const std::vector<Diagnostic>& errors);

}  // namespace tfwrap::cli
