/*
 * Classifies a `Self` token purely from its neighbours in one group's level, looking forward for a
 * path and backward for a reference or raw pointer.
 */
#include "rewrite/self_tokens.hpp"

#include "syntax/walk.hpp"

namespace tfwrap {

bool starts_self_path(std::span<const Token> level, std::size_t i) {
  const Token* colon = next_tree(level, level[i]);
  // Joint spacing tells `Self::N` from a bound such as `Self: Sized`, whose colon stands alone.
  if (!colon || !colon->is_punct(':') || colon->spacing != Spacing::Joint) return false;
  const std::size_t second = i + 2;
  return second < level.size() && level[second].is_punct(':');
}

bool behind_reference(std::span<const Token> level, std::size_t i) {
  std::size_t j = i;  // tokens before j in the level are still to look at
  auto before = [&](std::size_t back) -> const Token* {
    return j >= back ? &level[j - back] : nullptr;
  };
  if (const Token* p = before(1); p && p->is_keyword("const")) {
    const Token* star = before(2);
    return star && star->is_punct('*');
  }
  if (const Token* p = before(1); p && p->is_keyword("mut")) {
    --j;
    if (const Token* star = before(1); star && star->is_punct('*')) return true;
  }
  // For `&'a mut Self` with i = 4, skipping `mut` leaves j = 3, skipping the lifetime's two tokens
  // leaves j = 1, and `level[0]` is the `&`.
  if (const Token* name = before(1); name && name->is_ident()) {
    const Token* tick = before(2);
    if (!tick || !tick->is_punct('\'')) return false;
    j -= 2;  // a lifetime: `&'a Self`
  }
  const Token* amp = before(1);
  return amp && amp->is_punct('&');
}

bool is_plain_self(const Type& ty) {
  const auto flat = ty.tokens.flat();
  return flat.size() == 1 && flat[0].is_keyword("Self");
}

}  // namespace tfwrap
