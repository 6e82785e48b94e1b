// Printing tokens as Rust source text that lexes back to the same tokens.
#pragma once

#include <span>
#include <string>

#include "syntax/token.hpp"

namespace tfwrap::cli {

/// `flat` (a run of trees, groups followed by their content) as one line of
/// source. Tokens are separated by a space, except where leaving it out
/// cannot change how the text lexes: after a joint punct (`::`, `->`, `'a`),
/// inside parentheses and brackets, before `,` and `;` that follow a word,
/// between a name and its `(...)`, in `#[`, `x!(` and `a.b`. Braces keep a
/// space inside them. Raw identifiers print as `r#name`, and a group without
/// delimiters prints only its content.
[[nodiscard]] std::string render_tokens(std::span<const Token> flat);

}  // namespace tfwrap::cli
