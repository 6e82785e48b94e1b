// Huge pages for the tool's large tables. The tool owns the token and span
// tables of a whole file and knows they are filled once, front to back; the
// lexer only fills what it is given, so this choice is the tool's.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "lexer/lexer.hpp"
#include "lexer/source_map.hpp"
#include "syntax/arena.hpp"

namespace tfwrap::cli {

/// Asks the system to back `block` with huge pages where it can.
void advise_huge_pages(std::span<const std::byte> block);

/// Reserves `map` for the spans of lexing `source` and advises its table.
void reserve_spans_on_huge_pages(SourceMap& map, std::string_view source);

/// `lex` of a whole file, its token and span tables reserved up front and
/// advised.
[[nodiscard]] LexResult lex_on_huge_pages(std::string_view source, Edition edition, Arena& arena,
                                          SourceMap& map);

}  // namespace tfwrap::cli
