#include "rewrite/fragments.hpp"

#include <span>
#include <vector>

#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// Punctuation that binds an operand: after it, a fragment's own operators
/// could regroup with it.
bool is_operator_char(char c) {
  switch (c) {
    case '*': case '/': case '%': case '+': case '-': case '^': case '!':
    case '&': case '|': case '<': case '>': case '=': case '.': case '?':
      return true;
    default:
      return false;
  }
}

/// The trees of one group's content (or of the top level), as indexes into
/// the flat tokens.
std::vector<std::size_t> trees_of(std::span<const Token> flat, std::size_t begin,
                                  std::size_t end) {
  std::vector<std::size_t> trees;
  for (std::size_t i = begin; i < end; i += flat[i].tree_size()) trees.push_back(i);
  return trees;
}

/// The operator before tree `k`, if it binds: not a separator such as `,`,
/// `;`, `:`, `#`, a lone `=` (an initialiser or default), `<`, `>`, `->` or
/// `=>`.
bool operator_before(std::span<const Token> flat, const std::vector<std::size_t>& trees,
                     std::size_t k) {
  if (k == 0) return false;
  const Token& p = flat[trees[k - 1]];
  if (!p.is_punct() || !is_operator_char(p.punct)) return false;
  const Token* pp = k >= 2 ? &flat[trees[k - 2]] : nullptr;
  const bool joined = pp && pp->is_punct() && pp->spacing == Spacing::Joint;
  if (p.punct == '=' && !(joined && is_operator_char(pp->punct))) return false;  // `=`, not `==`
  // Generic brackets, `->` and `=>`: what follows is a whole type or arm.
  return p.punct != '<' && p.punct != '>';
}

/// The operator, method call, index, call or cast after tree `k`.
bool operator_after(std::span<const Token> flat, const std::vector<std::size_t>& trees,
                    std::size_t k) {
  if (k + 1 >= trees.size()) return false;
  const Token& n = flat[trees[k + 1]];
  if (n.is_keyword("as")) return true;
  if (n.is_group(Delimiter::Bracket) || n.is_group(Delimiter::Parenthesis)) return true;
  if (!n.is_punct() || !is_operator_char(n.punct)) return false;
  if (n.punct == '=' && n.spacing == Spacing::Alone) return false;  // `x = ...`
  if (n.punct == '=' && k + 2 < trees.size() && flat[trees[k + 2]].is_punct('>')) return false;
  if (n.punct == '-' && n.spacing == Spacing::Joint && k + 2 < trees.size() &&
      flat[trees[k + 2]].is_punct('>')) {
    return false;  // `->`
  }
  return n.punct != '<' && n.punct != '>';
}

/// Content of more than one tree that is no lifetime (`'a` is two tokens but
/// one unit): tokens an operator next to them could regroup.
bool is_compound(std::span<const Token> flat, std::size_t content, std::size_t size) {
  if (size == 0 || size == flat[content].tree_size()) return false;
  const bool lifetime =
      size == 2 && flat[content].is_punct('\'') && flat[content + 1].is_ident();
  return !lifetime;
}

/// Finds the at-risk fragments directly inside the content [begin, end)
/// and marks their heads in `changed`. Inside a fragment the compiler keeps
/// the tokens as they came, so its content is not looked at.
void protect_level(std::span<const Token> flat, std::size_t begin, std::size_t end,
                   std::vector<char>& changed) {
  const std::vector<std::size_t> trees = trees_of(flat, begin, end);
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const Token& t = flat[trees[k]];
    if (t.is_group(Delimiter::None) && t.origin != kNoOrigin &&
        is_compound(flat, trees[k] + 1, t.size) &&
        (operator_before(flat, trees, k) || operator_after(flat, trees, k))) {
      changed[trees[k]] = 1;
    }
  }
}

}  // namespace

TokenStream parenthesize_fragments(const TokenStream& stream) {
  // Only a copied fragment can need parentheses, and the walk below looks
  // only at levels the macro built, where every fragment shows as a head.
  // Most outputs hold none: they go back without a walk.
  bool any_fragment = false;
  for (const Token& t : stream.flat()) {
    any_fragment = any_fragment || (t.is_group(Delimiter::None) && t.origin != kNoOrigin);
  }
  if (!any_fragment) return stream;
  // How many trees a fragment holds is in its content, so lazy fragments
  // are fetched first: they are small, and only `macro_rules!` makes them.
  const TokenStream loaded = stream.loaded(
      [](const Token& t) { return t.lazy && t.delimiter == Delimiter::None; });
  const std::span<const Token> flat = loaded.flat();
  // Each level the macro built (the top level and every group without an
  // origin) is looked at once, as a whole, since the checks need the trees
  // on both sides of a fragment. Copies of input groups come back whole, so
  // the walk leaves their content out, unless the group is a fragment that
  // gets parentheses: then the shim builds it anew and its content is such
  // a level too (`10 * (2 * $inner)`). A level's changes are known before
  // the walk enters the groups in it. Changing a delimiter changes no check,
  // so the changes wait until the walk is done.
  std::vector<char> changed(flat.size(), 0);
  protect_level(flat, 0, flat.size(), changed);
  struct Levels {
    std::span<const Token> flat;
    std::vector<char>& changed;
    WalkStep open(const Token& head) {
      const auto at = static_cast<std::size_t>(&head - flat.data());
      if (head.origin != kNoOrigin && !changed[at]) return WalkStep::SkipContent;
      protect_level(flat, at + 1, at + 1 + head.size, changed);
      return WalkStep::Continue;
    }
  };
  walk(flat, Levels{flat, changed});
  // Most outputs hold no such fragment: they are returned as they came.
  bool any_changed = false;
  for (const char c : changed) any_changed = any_changed || c != 0;
  if (!any_changed) return stream;
  std::vector<Token> tokens(flat.begin(), flat.end());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!changed[i]) continue;
    tokens[i].delimiter = Delimiter::Parenthesis;
    tokens[i].origin = kNoOrigin;
  }
  return TokenStream(std::move(tokens), stream.source());
}

}  // namespace tfwrap
