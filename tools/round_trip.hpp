// `--check`: does printing the parsed file give back the lexed tokens?
#pragma once

#include <optional>
#include <span>

#include "diagnostic.hpp"
#include "lexer/source_map.hpp"
#include "syntax/token.hpp"

namespace tfwrap::cli {

/// What the compared tokens are: a whole file, or one item of it (the check
/// goes through a file an item at a time).
enum class Extent : unsigned char { File, Item };

/// The first place where `printed` differs from `source` in kind, text, raw
/// flag, spacing, delimiter, group length or any span, reported at the source
/// token (at `after`, the first token after `source` or the end of the file,
/// when `source` has ended); nullopt when they are equal.
[[nodiscard]] std::optional<Diagnostic> first_difference(std::span<const Token> source,
                                                         std::span<const Token> printed,
                                                         const SourceMap& map, SpanId after,
                                                         Extent extent = Extent::File);

/// The same without spans, for `relexed`: the tokens lexed again from the
/// text the tool printed for `source`.
[[nodiscard]] std::optional<Diagnostic> first_relex_difference(std::span<const Token> source,
                                                               std::span<const Token> relexed,
                                                               const SourceMap& map, SpanId after,
                                                               Extent extent = Extent::File);

}  // namespace tfwrap::cli
