/*
 * Turns the arguments into an Options, a help request or a usage error, and holds the texts for
 * the latter two. parse_command_line reads from left to right and returns at the first help
 * request or bad argument. Rules that tie `--stats`, `--json` and `--pretty` to a mode wait until
 * the loop has ended, when the mode is settled. Edition and compiler values go through helpers
 * that return nullopt for bad text, which the loop turns into a message.
 */
#include "options.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace tfwrap::cli {

namespace {

// edition_from tries just these, so an edition left out here is refused even if edition_name can
// print it.
constexpr std::array<Edition, 4> kEditions = {Edition::E2015, Edition::E2018, Edition::E2021,
                                              Edition::E2024};

/// "1.63" or "1.63.0": the minor version.
std::optional<RustcVersion> rustc_from(std::string_view text) {
  if (!text.starts_with("1.")) return std::nullopt;
  text.remove_prefix(2);
  // What follows the second dot is dropped unread: `1.63.0` and `1.63.x` both leave `63`.
  if (const auto dot = text.find('.'); dot != std::string_view::npos) text = text.substr(0, dot);
  // Four digits at most keep the minor version at 9999 or below, so the sum cannot overflow. `1.`
  // and `1..5` leave nothing and are refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint32_t minor = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For `63`: 0 * 10 + 6 = 6, then 6 * 10 + 3 = 63.
    minor = minor * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return RustcVersion{minor};
}

// Compares with the printed names, so parsing and printing cannot drift apart. The match is exact:
// `21` is refused.
std::optional<Edition> edition_from(std::string_view text) {
  for (const Edition e : kEditions) {
    if (edition_name(e) == text) return e;
  }
  return std::nullopt;
}

}  // namespace

std::string_view edition_name(Edition edition) {
  switch (edition) {
    case Edition::E2015: return "2015";
    case Edition::E2018: return "2018";
    case Edition::E2021: return "2021";
    case Edition::E2024: return "2024";
  }
  return "2021";
}

std::string_view usage_line() {
  return "usage: tfwrap-expand [--check [--stats] | --tokens] [--json] [--pretty] "
         "[--edition 2015|2018|2021|2024] [--rustc 1.N] [FILE|-]\n";
}

// Printed as laid out here, line breaks included. Neither this text nor usage_line is derived from
// the parser, so a new option has to be added in all three places.
std::string_view help_text() {
  return R"(usage: tfwrap-expand [--json] [--pretty] [--edition 2015|2018|2021|2024] [--rustc 1.N]
                     [FILE|-]
       tfwrap-expand --check [--stats] [--edition E] [FILE|-]
       tfwrap-expand --tokens [--edition E] [FILE|-]

Expands #[unsafe_target_feature(...)], #[unsafe_target_feature_specialize(...)]
and #[dispatch] in a Rust source file as the compiler would, and prints the
result.

Reads FILE, or standard input when FILE is `-` or absent (named <stdin> in
messages). The source must be UTF-8.

An attribute is expanded when it is an outer attribute written
`unsafe_target_feature`, `tfwrap::unsafe_target_feature` or
`::tfwrap::unsafe_target_feature` (likewise for the `_specialize` form and
`dispatch`), on an
item of the file, of an inline module at any depth, or of an `impl` block.
Items inside function bodies, traits and extern blocks are left alone, and
`cfg_attr` is not evaluated. The
outermost attribute is expanded first; attributes left in an expansion's output
are expanded in turn.

Output: the file's inner attributes, then one item per line. Compile errors
left in the output are reported on standard error, rustc-style.

Options:
  --edition E   lexical and keyword rules of edition E (default 2021)
  --rustc 1.N   expand for rustc 1.N, as the macro does when that compiler builds
                it (the body check's form depends on it; default: the newest)
  --pretty      format the output with `rustfmt --edition E` when rustfmt is on
                PATH; the plain output is printed when it is absent or fails
  --json        print {"output": "...", "errors": [{"message", "line",
                "column", "end_line", "end_column"}]} instead; the errors then
                appear only in the JSON
  --check       parse the file, print it back and compare every token (kind,
                text, raw flag, spacing, delimiter, spans) with the source;
                then print it as text as the expansion does, lex that again
                and compare the tokens (spans aside); prints `ok`, or reports
                the first difference or parse error on standard error
  --stats       with --check: also print `items N structured S raw R` (items of
                modules and impl blocks at any depth) and a line of counts by
                kind
  --tokens      print the lexed tokens, one a line: `LINE:COL ident NAME`,
                `punct C [joint]`, `literal TEXT`, `open D`, `close D`
  -h, --help    print this text

Exit status:
  0  no error
  1  the output holds compile errors, or --check found a difference or a
     parse error
  2  bad command line, unreadable input, invalid UTF-8, a lexing error, or a
     file that does not parse as items (expansion needs the file's items)
)";
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
  Options options;
  bool have_path = false;
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone `-` is too short to be an option and becomes the path, as does an empty argument.
    // After `--`, even `--json` is a path.
    const bool is_option = !only_paths && arg.size() > 1 && arg.front() == '-';
    if (!is_option) {
      // Tests a flag, not `options.path`, because an empty first path must still count as given.
      if (have_path) return UsageError{"more than one input file given"};
      options.path = std::string(arg);
      have_path = true;
      continue;
    }
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "-h" || arg == "--help") {
      return HelpRequest{};
    } else if (arg == "--check" || arg == "--tokens") {
      const Mode mode = arg == "--check" ? Mode::Check : Mode::Tokens;
      // Repeating one mode is fine, since the stored mode equals the new one. With `--check
      // --tokens` the stored mode is Check and the new one Tokens, so it fails in either order.
      if (options.mode != Mode::Expand && options.mode != mode) {
        return UsageError{"`--check` and `--tokens` exclude each other"};
      }
      options.mode = mode;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--pretty") {
      options.pretty = true;
    } else if (arg == "--edition" || arg.starts_with("--edition=")) {
      std::string_view value;
      if (arg == "--edition") {
        if (i + 1 == args.size()) return UsageError{"`--edition` needs a value"};
        // Takes the next argument whatever it looks like, so `--edition --json` complains of an
        // edition `--json`. The increment keeps the loop from reading the value again as a path.
        value = args[++i];
      } else {
        // `--edition=` gives an empty value, which matches no edition and is reported as unknown.
        value = arg.substr(std::string_view("--edition=").size());
      }
      const auto edition = edition_from(value);
      if (!edition) {
        return UsageError{"unknown edition `" + std::string(value) +
                          "` (expected 2015, 2018, 2021 or 2024)"};
      }
      // A repeated option overwrites the earlier value, so the last edition wins.
      options.edition = *edition;
    } else if (arg == "--rustc") {
      // Only the two-argument form exists here: `--rustc=1.63` ends up as an unknown option.
      if (i + 1 == args.size()) return UsageError{"`--rustc` needs a value"};
      const std::string_view value = args[++i];
      const auto rustc = rustc_from(value);
      if (!rustc) {
        return UsageError{"unknown compiler version `" + std::string(value) +
                          "` (expected 1.N, such as 1.63)"};
      }
      options.rustc = *rustc;
    } else {
      return UsageError{"unknown option `" + std::string(arg) + "`"};
    }
  }
  // Tested after the loop so that `--stats --check` is as good as `--check --stats`.
  if (options.stats && options.mode != Mode::Check) {
    return UsageError{"`--stats` needs `--check`"};
  }
  // With the test above, this leaves `--json` and `--pretty`, alone or together, to Expand,
  // `--stats` to Check, and none of them to Tokens.
  if (options.mode != Mode::Expand && (options.json || options.pretty)) {
    return UsageError{"`--json` and `--pretty` apply only to expansion"};
  }
  return options;
}

}  // namespace tfwrap::cli
