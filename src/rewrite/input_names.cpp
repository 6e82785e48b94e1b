#include "rewrite/input_names.hpp"

#include <string>

#include "syntax/error.hpp"
#include "syntax/group_source.hpp"
#include "syntax/name_list.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// The stems of every name the macro makes in a scope the user's names
/// share: the inner function, the local trait, the entry points' local.
/// Only words that start with one are kept, so the list stays short in code
/// full of other names.
constexpr std::string_view kStems[] = {"_impl_", "__Impl_", "__tfwrap_"};
// `add_words` looks at a word's first byte before the stems.
static_assert([] {
  for (const std::string_view stem : kStems) {
    if (stem.front() != '_') return false;
  }
  return true;
}());

bool has_stem(std::string_view word) {
  for (const std::string_view stem : kStems) {
    if (word.starts_with(stem)) return true;
  }
  return false;
}

/// A byte of an identifier as the compiler prints one: ASCII letters,
/// digits and `_`, and every byte of a non-ASCII character, so that a word
/// is never cut inside a name.
bool word_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

/// The words of `text` that start with a stem. Words inside literals and
/// comments count too: a name the input spells anywhere is avoided.
/// One pass, one look at each byte: the item's whole text goes through
/// here once per expansion.
void add_words(std::string_view text, std::vector<std::string_view>& words) {
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool here = i < text.size() && word_byte(text[i]);
    if (here == in_word) continue;
    in_word = here;
    if (here) {
      start = i;
      continue;
    }
    // Every stem starts with `_`, which most words do not.
    const std::string_view word = text.substr(start, i - start);
    if (word.front() == '_' && has_stem(word)) words.push_back(word);
  }
}

}  // namespace

void InputNames::read(GroupSource* source) {
  words_.emplace();
  // The bridge sends groups without their content, and most of it (function
  // bodies) is never fetched: the compiler's printed text of the whole item
  // is one request instead of one per group.
  if (source) {
    if (const auto text = source->item_text()) {
      add_words(*text, *words_);
      return;
    }
  }
  // The same words as the printed text has: identifiers, and the words of
  // literals (doc comments among them).
  struct Collect {
    std::vector<std::string_view>& words;
    void token(const Token& t) {
      if (t.is_ident() && has_stem(t.text)) words.push_back(t.text);
      if (t.kind == TokenKind::Literal) add_words(t.text, words);
    }
  };
  walk(item_, Collect{*words_});
}

bool InputNames::spelled(std::string_view word) const {
  return contains_name(*words_, word) || contains_name(claimed_, word);
}

std::string_view InputNames::fresh(Arena& arena, GroupSource* source, std::string_view stem,
                                   std::string_view name, std::string_view tail) {
  if (!words_) read(source);
  std::string word = join_text({stem, name, tail});
  for (unsigned n = 1; spelled(word); ++n) {
    word = join_text({stem, name, "_", std::to_string(n), tail});
  }
  const std::string_view made = arena.store(std::move(word));
  if (claiming_) claimed_.push_back(made);
  return made;
}

}  // namespace tfwrap
