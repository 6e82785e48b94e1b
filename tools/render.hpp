// Printing tokens as Rust source text that lexes back to the same tokens.
#pragma once

#include <memory>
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

/// One line rendered a piece at a time: each piece is spaced from the one
/// before exactly as if the line had been rendered whole. A piece must end
/// where its line would not look ahead: after a `;` or a group (an item's
/// end), or before a brace group (a module's name).
class LineRenderer {
 public:
  LineRenderer();
  LineRenderer(const LineRenderer&) = delete;
  LineRenderer& operator=(const LineRenderer&) = delete;
  ~LineRenderer();

  /// Starts a new line: the next piece is spaced as a line's first.
  void reset();
  void render(std::string& out, std::span<const Token> flat);
  /// The delimiter of `head` alone, its content left to `render`.
  void open(std::string& out, const Token& head);
  void close(std::string& out, const Token& head);
  /// True when the text so far ends in a joint punct: the next piece may be
  /// written right after it and change how it lexes.
  [[nodiscard]] bool ends_in_joint_punct() const;

 private:
  struct Writer;
  std::string scratch_;
  std::unique_ptr<Writer> writer_;
};

/// Each stream rendered as one line, each line ending in a newline.
[[nodiscard]] std::string render_lines(std::span<const TokenStream> lines);

}  // namespace tfwrap::cli
