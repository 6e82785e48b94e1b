#include "diagnostic.hpp"

namespace tfwrap::cli {

namespace {

// rustc shows a tab as four columns; carets must line up with that.
constexpr std::size_t kTabWidth = 4;

/// The line with tabs expanded, and the display columns of character
/// positions `from` and `to` (both counted from 1) in it.
struct DisplayLine {
  std::string text;
  std::size_t from = 0;
  std::size_t to = 0;
};

DisplayLine layout_line(std::string_view line, std::uint32_t from, std::uint32_t to) {
  DisplayLine out;
  std::uint32_t column = 1;  // column of the next character
  std::size_t width = 0;     // display width of the text so far
  bool seen_from = false;
  bool seen_to = false;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t len = utf8_sequence_length(line, i);
    if (column == from) { out.from = width; seen_from = true; }
    if (column == to) { out.to = width; seen_to = true; }
    ++column;
    if (line[i] == '\t') {
      out.text.append(kTabWidth, ' ');
      width += kTabWidth;
    } else {
      // A byte that is not UTF-8 (met only when reporting one) shows as U+FFFD.
      out.text += len == 0 ? std::string_view("\xEF\xBF\xBD") : line.substr(i, len);
      ++width;
    }
    i += len == 0 ? 1 : len;
  }
  // Columns at or past the end of the line take one cell each.
  const auto beyond = [&](std::uint32_t col) { return width + (col > column ? col - column : 0); };
  if (!seen_from) out.from = beyond(from);
  if (!seen_to) out.to = beyond(to);
  return out;
}

}  // namespace

std::string render_diagnostic(const SourceFile& file, const Diagnostic& diag) {
  const SourcePos begin = diag.range.begin;
  const SourcePos end = diag.range.end;
  const std::string line_number = std::to_string(begin.line);
  const std::string gutter(line_number.size(), ' ');

  std::string out = "error: " + diag.message + "\n";
  out += gutter + "--> " + file.name() + ":" + std::to_string(begin.line) + ":" +
         std::to_string(begin.column) + "\n";
  if (begin.line == 0 || begin.line > file.line_count()) return out + "\n";

  const std::string_view source = file.line(begin.line);
  // A range that runs past its first line is marked to the end of that line.
  const std::uint32_t last_column =
      end.line == begin.line ? end.column : static_cast<std::uint32_t>(count_chars(source) + 1);
  const DisplayLine shown = layout_line(source, begin.column, last_column);
  const std::size_t carets = shown.to > shown.from ? shown.to - shown.from : 1;

  out += gutter + " |\n";
  out += line_number + " | " + shown.text + "\n";
  out += gutter + " | " + std::string(shown.from, ' ') + std::string(carets, '^') + "\n\n";
  return out;
}

SourceRange span_range(const SourceMap& map, SpanId first, SpanId last) {
  const auto known = [&](SpanId id) { return map.contains(id); };
  SourceRange range;
  if (known(first)) range = map.range(first);
  if (known(last)) range.end = map.range(last).end;
  return range;
}

}  // namespace tfwrap::cli
