// `--check`: parse a whole file as items, print each back and compare it
// with the lexed tokens, then with the tokens its printed text lexes to.
#pragma once

#include <cstddef>
#include <optional>

#include "diagnostic.hpp"
#include "item_stats.hpp"
#include "lexer/lexer.hpp"
#include "source_file.hpp"

namespace tfwrap::cli {

/// What the check found. A lexing error anywhere in the file comes first,
/// then a parse error anywhere, then the first token that prints back
/// differently, then the first that lexes back differently from the printed
/// text.
struct CheckReport {
  std::optional<LexError> lex_error;
  /// A parse error or the first difference; nullopt when the file passes.
  std::optional<Diagnostic> problem;
  /// Items counted (for `--stats`); complete unless parsing failed.
  ItemStats stats;
  bool parsed = false;
};

/// Tokens the check lexes at a time: 64 Ki tokens (3 MiB) keep its memory
/// small next to the source, and cost one extra parse of an item per run at
/// most.
inline constexpr std::size_t kCheckRunTokens = std::size_t{1} << 16;

/// Goes through `file` a run of trees at a time: lexed, parsed (inner
/// attributes first, then items), each item printed back, compared, its
/// printed text lexed and compared, then dropped. A module whose braces are
/// still open at the end of a run is gone into: its head is checked, then
/// its inner attributes and items one at a time like the file's, at any
/// depth. Only the current run of tokens and one item's tree are held at a
/// time; a single item larger than a run (other than such a module) makes
/// the run grow to hold it. `run_tokens` is for tests: small runs put the
/// runs' ends everywhere.
[[nodiscard]] CheckReport check_file(const SourceFile& file, Edition edition,
                                     std::size_t run_tokens = kCheckRunTokens);

}  // namespace tfwrap::cli
