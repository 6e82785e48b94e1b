// tfwrap-expand: expands the tfwrap attributes of a Rust source file and
// reports the compile errors left in the result. See `--help`.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "compile_errors.hpp"
#include "diagnostic.hpp"
#include "driver.hpp"
#include "huge_pages.hpp"
#include "item_stats.hpp"
#include "json.hpp"
#include "options.hpp"
#include "render.hpp"
#include "rustfmt.hpp"
#include "source_file.hpp"
#include "token_dump.hpp"
#include "lexer/lexer.hpp"
#include "syntax/parse.hpp"

namespace tfwrap::cli {

namespace {

// Exit codes: 2 means no result could be produced (bad usage, an unreadable file, a lexing error,
// or a parse error while expanding); 1 means the run finished but found errors. A parse error
// under `--check` counts as a finding and gives 1.
constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitBadInput = 2;

void write(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

/// The lexed input, with everything its tokens point into.
struct Input {
  // The tokens point into the arena and name spans in the map, so both must outlive this struct.
  // They are held as non-const references because expansion adds new text and call-site spans to
  // them.
  const SourceFile& file;
  Arena& arena;
  SourceMap& map;
  TokenStream tokens;
  /// An empty span at the end of the file: where running out of input is
  /// reported.
  SpanId eof;
};

Diagnostic diagnostic_of(const Error& error, const SourceMap& map) {
  return Diagnostic{error.message, span_range(map, error.first, error.last)};
}

// Macro errors do not stop the expansion: they stay in the output as `compile_error!` tokens, are
// collected from there, and turn the exit status to 1 after the whole text is written.
int run_expand(const Options& options, const Input& in) {
  auto parsed = parse_file(in.tokens, in.eof);
  if (!parsed) {
    write(stderr, render_diagnostic(in.file, diagnostic_of(parsed.error(), in.map)));
    return kExitBadInput;
  }
  Expander expander(in.arena, in.map, options.rustc);
  const std::vector<TokenStream> lines = expander.expand_file(std::move(*parsed));
  std::string text = render_lines(lines);
  std::vector<Diagnostic> errors;
  // The errors are read from the token lines, not from `text`, because only tokens carry spans
  // that lead back to positions in the input file.
  for (const TokenStream& line : lines) {
    for (Diagnostic& d : find_compile_errors(line.flat(), in.map)) errors.push_back(std::move(d));
  }
  if (options.pretty) {
    // Formatting is optional: when it fails, the unformatted text is still written and the exit
    // status is unaffected.
    if (auto formatted = format_with_rustfmt(text, edition_name(options.edition))) {
      text = std::move(*formatted);
    } else {
      write(stderr, "warning: rustfmt is not on PATH or failed; the output is not formatted\n");
    }
  }
  // In JSON mode the errors travel inside the report on stdout, so they are not repeated on
  // stderr.
  if (options.json) {
    write(stdout, expansion_report_json(text, errors));
  } else {
    write(stdout, text);
    for (const Diagnostic& d : errors) write(stderr, render_diagnostic(in.file, d));
  }
  return errors.empty() ? kExitOk : kExitErrors;
}

int run_check(const Options& options, const SourceFile& file) {
  const CheckReport report = check_file(file, options.edition);
  if (report.lex_error) {
    const SourcePos at = report.lex_error->pos;
    // An empty range at the error's position; it is rendered with a single caret.
    write(stderr, render_diagnostic(file, {report.lex_error->message, {at, at}}));
    return kExitBadInput;
  }
  if (report.problem) {
    write(stderr, render_diagnostic(file, *report.problem));
  } else {
    write(stdout, "ok\n");
  }
  // Statistics are printed even after a difference was found, since parsing still went through the
  // whole file; a parse error leaves the counts incomplete, so they are withheld.
  if (options.stats && report.parsed) write(stdout, format_stats(report.stats));
  return report.problem ? kExitErrors : kExitOk;
}

int run(const Options& options) {
  ReadFailure failure;
  const auto file = read_source(options.path, failure);
  if (!file) {
    write(stderr, "error: " + failure.message + "\n");
    return kExitBadInput;
  }
  // The check goes through the file a part at a time; it lexes for itself.
  if (options.mode == Mode::Check) return run_check(options, *file);
  // Declared before the tokens that refer to them, so they are destroyed after them.
  Arena arena;
  SourceMap map;
  LexResult lexed = lex_on_huge_pages(file->text(), options.edition, arena, map);
  if (lexed.error) {
    const SourcePos at = lexed.error->pos;
    write(stderr, render_diagnostic(*file, {lexed.error->message, {at, at}}));
    return kExitBadInput;
  }
  // Added once lexing has filled the map, so that a parse error at the end of the input has a
  // position to point to.
  const SpanId eof = map.add({file->end_pos(), file->end_pos()});
  const Input in{*file, arena, map, std::move(lexed.tokens), eof};
  switch (options.mode) {
    case Mode::Check: break;  // done above
    case Mode::Tokens: write(stdout, dump_tokens(in.tokens.flat(), in.map)); return kExitOk;
    case Mode::Expand: break;
  }
  return run_expand(options, in);
}

}  // namespace

}  // namespace tfwrap::cli

int main(int argc, char** argv) {
  using namespace tfwrap::cli;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine command = parse_command_line(args);
  if (std::holds_alternative<HelpRequest>(command)) {
    write(stdout, help_text());
    return kExitOk;
  }
  if (const auto* usage = std::get_if<UsageError>(&command)) {
    write(stderr, "error: " + usage->message + "\n");
    write(stderr, usage_line());
    write(stderr, "Run `tfwrap-expand --help` for more.\n");
    return kExitBadInput;
  }
  // Help and usage errors have returned by now; `std::get` would throw if any alternative other
  // than Options were left.
  const int status = run(std::get<Options>(command));
  // Output is buffered, so a write failure such as a full disk may show up only at this flush; it
  // then replaces even a successful status.
  return std::fflush(stdout) == 0 ? status : kExitBadInput;
}
