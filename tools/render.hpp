// Printing tokens as Rust source text that lexes back to the same tokens.
#pragma once

#include <span>
#include <string>

#include "syntax/stream.hpp"
#include "syntax/token.hpp"

namespace tfwrap::cli {

/// `flat` (a run of trees, groups followed by their content) as one line of
/// source. Tokens are separated by a space, except where leaving it out
/// cannot change how the text lexes: after a joint punct (`::`, `->`, `'a`),
/// inside parentheses and brackets, before `,` `;` `?` and an alone `:` that
/// follow a name or a group (`,` and `;` also after a literal),
/// between a name and its `(...)`, in `a::b`, `#[`, `x!(`, `$x` and `a.b`.
/// Keywords such as `use` and `if` keep their space. Braces keep a
/// space inside them. Raw identifiers print as `r#name`, and a group without
/// delimiters prints only its content.
[[nodiscard]] std::string render_tokens(std::span<const Token> flat);

/// The same, appended to `out`.
void append_rendered(std::string& out, std::span<const Token> flat);

/// Each stream rendered as one line, each line ending in a newline.
[[nodiscard]] std::string render_lines(std::span<const TokenStream> lines);

}  // namespace tfwrap::cli
