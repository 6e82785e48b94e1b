// The source text the tool works on: its display name, its bytes, and a line
// index for turning positions back into source lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/source_map.hpp"

namespace tfwrap::cli {

class SourceFile {
 public:
  SourceFile(std::string name, std::string text);

  /// The file name as given on the command line, or `<stdin>`.
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] std::size_t line_count() const { return line_starts_.size(); }
  /// Line `number` (from 1) without its line terminator; empty past the end.
  [[nodiscard]] std::string_view line(std::uint32_t number) const;
  /// The position just after the last character.
  [[nodiscard]] SourcePos end_pos() const;

 private:
  std::string name_;
  std::string text_;
  std::vector<std::size_t> line_starts_;
};

/// Where a file could not be read, or why.
struct ReadFailure {
  std::string message;
};

/// Reads all of `path`, or standard input for an empty path or `-`.
[[nodiscard]] std::optional<SourceFile> read_source(const std::string& path,
                                                    ReadFailure& failure);

/// Length of the well-formed UTF-8 sequence starting at byte `i` of `text`,
/// or 0 when none starts there.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

/// Number of characters (code points) in valid UTF-8 `text`.
[[nodiscard]] std::size_t count_chars(std::string_view text);

}  // namespace tfwrap::cli
