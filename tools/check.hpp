// `--check`: parse a whole file as items, print each back and compare it
// with the lexed tokens, then with the tokens its printed text lexes to.
#pragma once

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

/// Goes through `file` a run of top-level trees at a time: lexed, parsed
/// (inner attributes first, then items), each item printed back, compared,
/// its printed text lexed and compared, then dropped. Only the current run
/// of tokens and one item's tree are held at a time; a single item larger
/// than a run makes the run grow to hold it.
[[nodiscard]] CheckReport check_file(const SourceFile& file, Edition edition);

}  // namespace tfwrap::cli
