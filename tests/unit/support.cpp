/*
 * Turns Rust source into token streams for tests and reads streams back as text or as a list of
 * compile errors. Streams are flat, each group's head followed by its contents, so the code that
 * rebuilds one steps by whole trees and recurses into groups. Reading back goes through `walk`,
 * which drives a small visitor that gathers the result.
 */
#include "support.hpp"

#include <gtest/gtest.h>

#include <span>

#include "syntax/builder.hpp"
#include "syntax/literal.hpp"
#include "syntax/walk.hpp"

namespace tfwrap::testing {

TokenStream Source::lex(std::string_view text) {
  // Lexing uses this stored copy, not `text`, which may be a temporary. The `unique_ptr` keeps the
  // string at a fixed address when the vector grows.
  texts_.push_back(std::make_unique<std::string>(text));
  LexResult result = tfwrap::lex(*texts_.back(), Edition::E2021, arena_, map_);
  if (result.error) {
    ADD_FAILURE() << "lex error: " << result.error->message << " at " << result.error->pos.line
                  << ":" << result.error->pos.column << " in: " << text;
  }
  return result.tokens;
}

// Each `N` must index `fragments`, as `at` throws otherwise, and a fragment must not lead back to
// itself, or the recursion would not end.
TokenStream with_fragments(Source& src, std::string_view source,
                           const std::vector<std::string>& fragments) {
  const TokenStream lexed = src.lex(source);
  TokenBuilder b(src.arena(), src.call_site());
  const auto copy = [&](auto& self, std::span<const Token> flat) -> void {
    for (std::size_t i = 0; i < flat.size(); i += flat[i].tree_size()) {
      const Token& t = flat[i];
      if (t.is_punct('$') && i + 1 < flat.size() && flat[i + 1].is_literal()) {
        const std::size_t n = std::stoul(std::string(flat[i + 1].text));
        const TokenStream inner = with_fragments(src, fragments.at(n), fragments);
        b.group(Delimiter::None, [&] { b.append(inner); });
        // Skips the `$`; the loop's own step then skips the literal, so the number is not copied
        // as well.
        ++i;
      } else if (t.is_group()) {
        b.group_like(t, [&] { self(self, flat.subspan(i + 1, t.size)); });
      } else {
        b.token(t);
      }
    }
  };
  copy(copy, lexed.flat());
  return std::move(b).finish();
}

namespace {

/// Spells tokens for `render`: invisible groups show as `«` and `»`.
struct Render {
  std::string out;
  bool after_joint = false;

  void space() {
    if (!out.empty() && !after_joint) out += ' ';
    after_joint = false;
  }
  void token(const Token& t) {
    space();
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.raw) out += "r#";
        out += t.text;
        break;
      case TokenKind::Punct:
        out += t.punct;
        after_joint = t.spacing == Spacing::Joint;
        break;
      case TokenKind::Literal:
        out += t.text;
        break;
      case TokenKind::Group:  // `open` and `close`
        break;
    }
  }
  void open(const Token& head) {
    space();
    if (head.delimiter == Delimiter::None) {
      out += "«";
    } else {
      out += open_char(head.delimiter);
    }
  }
  // Adds its space directly, even after a joint punct, so an empty group renders as `( )`. The
  // reset keeps a joint punct at the group's end from gluing the next token to the closer.
  void close(const Token& head) {
    out += ' ';
    if (head.delimiter == Delimiter::None) {
      out += "»";
    } else {
      out += close_char(head.delimiter);
    }
    after_joint = false;
  }
};

/// Collects each `::core::compile_error! { "..." }` as the walk reaches it.
struct FindErrors {
  std::vector<FoundError> found;

  void token(const Token& tok, std::span<const Token> level) {
    const auto i = static_cast<std::size_t>(&tok - level.data());
    auto punct = [&](std::size_t k, char c) { return k < level.size() && level[k].is_punct(c); };
    auto ident = [&](std::size_t k, std::string_view w) {
      return k < level.size() && level[k].is_keyword(w);
    };
    // Only the first colon of an error matches, so each is found once. `size == 1` guarantees that
    // `level[i + 8]` exists, since contents follow their head.
    if (punct(i, ':') && punct(i + 1, ':') && ident(i + 2, "core") && punct(i + 3, ':') &&
        punct(i + 4, ':') && ident(i + 5, "compile_error") && punct(i + 6, '!') &&
        i + 7 < level.size() && level[i + 7].is_group(Delimiter::Brace) &&
        level[i + 7].size == 1 && level[i + 8].is_literal()) {
      // The leading `::` resolves at the call site; `core` carries the
      // error's first span as it is.
      found.push_back(FoundError{string_literal_value(level[i + 8].text).value_or("<bad literal>"),
                                 level[i + 2].span, level[i + 8].span});
    }
  }
};

}  // namespace

std::string render(const TokenStream& tokens) {
  Render r;
  walk(tokens.flat(), r);
  return std::move(r.out);
}

std::vector<FoundError> find_compile_errors(const TokenStream& tokens) {
  FindErrors f;
  walk(tokens.flat(), f);
  return std::move(f.found);
}

}  // namespace tfwrap::testing
