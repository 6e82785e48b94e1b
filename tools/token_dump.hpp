// `--tokens`: the lexed tokens, one a line, for looking at what the lexer
// made of a file and for comparing two files token by token.
#pragma once

#include <span>
#include <string>

#include "lexer/source_map.hpp"
#include "syntax/token.hpp"

namespace tfwrap::cli {

/// One line per token: `LINE:COL ident NAME` (`r#NAME` when raw),
/// `LINE:COL punct C` with ` joint` when joint, `LINE:COL literal TEXT`, and
/// `LINE:COL open D` / `LINE:COL close D` around a group's content (`none`
/// for a group without delimiters).
[[nodiscard]] std::string dump_tokens(std::span<const Token> flat, const SourceMap& map);

}  // namespace tfwrap::cli
