#include "support.hpp"

#include <gtest/gtest.h>

#include <span>

#include "syntax/builder.hpp"
#include "syntax/literal.hpp"

namespace tfwrap::testing {

TokenStream Source::lex(std::string_view text) {
  texts_.push_back(std::make_unique<std::string>(text));
  LexResult result = tfwrap::lex(*texts_.back(), Edition::E2021, arena_, map_);
  if (result.error) {
    ADD_FAILURE() << "lex error: " << result.error->message << " at " << result.error->pos.line
                  << ":" << result.error->pos.column << " in: " << text;
  }
  return result.tokens;
}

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

void render_into(std::string& out, std::span<const Token> flat, bool& after_joint) {
  for (std::size_t i = 0; i < flat.size(); i += flat[i].tree_size()) {
    const Token& t = flat[i];
    if (!out.empty() && !after_joint) out += ' ';
    after_joint = false;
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
      case TokenKind::Group: {
        static constexpr std::string_view kOpen[] = {"(", "[", "{", "«"};
        static constexpr std::string_view kClose[] = {")", "]", "}", "»"};
        const auto d = static_cast<std::size_t>(t.delimiter);
        out += kOpen[d];
        render_into(out, flat.subspan(i + 1, t.size), after_joint);
        out += ' ';
        out += kClose[d];
        after_joint = false;
        break;
      }
    }
  }
}

void find_into(std::vector<FoundError>& found, std::span<const Token> flat) {
  auto punct = [&](std::size_t i, char c) { return i < flat.size() && flat[i].is_punct(c); };
  auto ident = [&](std::size_t i, std::string_view w) {
    return i < flat.size() && flat[i].is_keyword(w);
  };
  for (std::size_t i = 0; i < flat.size(); i += flat[i].tree_size()) {
    if (punct(i, ':') && punct(i + 1, ':') && ident(i + 2, "core") && punct(i + 3, ':') &&
        punct(i + 4, ':') && ident(i + 5, "compile_error") && punct(i + 6, '!') &&
        i + 7 < flat.size() && flat[i + 7].is_group(Delimiter::Brace) && flat[i + 7].size == 1 &&
        flat[i + 8].is_literal()) {
      // The leading `::` resolves at the call site; `core` carries the
      // error's first span as it is.
      found.push_back(FoundError{string_literal_value(flat[i + 8].text).value_or("<bad literal>"),
                                 flat[i + 2].span, flat[i + 8].span});
    }
    if (flat[i].is_group()) find_into(found, flat.subspan(i + 1, flat[i].size));
  }
}

}  // namespace

std::string render(const TokenStream& tokens) {
  std::string out;
  bool after_joint = false;
  render_into(out, tokens.flat(), after_joint);
  return out;
}

std::vector<FoundError> find_compile_errors(const TokenStream& tokens) {
  std::vector<FoundError> found;
  find_into(found, tokens.flat());
  return found;
}

}  // namespace tfwrap::testing
