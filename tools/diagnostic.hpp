// Diagnostics in the style rustc prints them: the message, the location, and
// the source line with carets under the reported range.
#pragma once

#include <string>
#include <vector>

#include "source_file.hpp"
#include "lexer/source_map.hpp"

namespace tfwrap::cli {

struct Diagnostic {
  std::string message;
  /// From the start of the first span to the end of the last one.
  SourceRange range;
};

/// ```
/// error: MESSAGE
///  --> FILE:LINE:COL
///   |
/// 3 | source line
///   |     ^^^^
/// ```
/// followed by an empty line. The carets cover the range on its first line
/// (at least one caret, also for an empty range).
[[nodiscard]] std::string render_diagnostic(const SourceFile& file, const Diagnostic& diag);

/// The range from the start of span `first` to the end of span `last`; spans
/// the map does not know give an empty range at 1:1.
[[nodiscard]] SourceRange span_range(const SourceMap& map, SpanId first, SpanId last);

}  // namespace tfwrap::cli
