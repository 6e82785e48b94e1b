// Rust code written as a template and appended to a builder token by token,
// for output that is mostly fixed code (the dispatch module's tables).
//
// The template is Rust source in a small subset: identifiers and keywords,
// integer and string literals, lifetimes (`'a`), punctuation (characters
// written together are joint but the last, so `::` and `->` come out as the
// lexer gives them; write `> >` for two closing angle brackets), and `()`,
// `[]`, `{}` as groups. `$0` to `$9` append the stream given for them. Every
// token is at the builder's call site. Texts are views into the template,
// which must be a string literal of the program (static storage).
#pragma once

#include <span>
#include <string_view>

#include "syntax/builder.hpp"
#include "syntax/stream.hpp"

namespace tfwrap {

void emit_template(TokenBuilder& out, std::string_view code,
                   std::span<const TokenStream> holes = {});

}  // namespace tfwrap
