// The command line of tfwrap-expand.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lexer/lexer.hpp"
#include "rustc_version.hpp"

namespace tfwrap::cli {

enum class Mode : unsigned char { Expand, Check, Tokens };

struct Options {
  Mode mode = Mode::Expand;
  bool stats = false;
  bool json = false;
  bool pretty = false;
  Edition edition = Edition::E2021;
  /// The compiler the expansion is for (`--rustc 1.N`); the newest by default.
  RustcVersion rustc{};
  /// Empty or `-` for standard input.
  std::string path;
};

struct HelpRequest {};

struct UsageError {
  std::string message;
};

using CommandLine = std::variant<Options, HelpRequest, UsageError>;

/// Parses the arguments after the program name.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> args);

/// The text `--help` prints.
[[nodiscard]] std::string_view help_text();
/// The one-line synopsis shown with usage errors.
[[nodiscard]] std::string_view usage_line();

/// "2015", "2018", "2021" or "2024".
[[nodiscard]] std::string_view edition_name(Edition edition);

}  // namespace tfwrap::cli
