#include "rewrite/fragments.hpp"

#include <vector>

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
std::vector<std::size_t> trees_of(const std::vector<Token>& flat, std::size_t begin,
                                  std::size_t end) {
  std::vector<std::size_t> trees;
  for (std::size_t i = begin; i < end; i += flat[i].tree_size()) trees.push_back(i);
  return trees;
}

/// The operator before tree `k`, if it binds: not a separator such as `,`,
/// `;`, `:`, `#`, a lone `=` (an initialiser or default), `<`, `>`, `->` or
/// `=>`.
bool operator_before(const std::vector<Token>& flat, const std::vector<std::size_t>& trees,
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
bool operator_after(const std::vector<Token>& flat, const std::vector<std::size_t>& trees,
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
bool is_compound(const std::vector<Token>& flat, std::size_t content, std::size_t size) {
  if (size == 0 || size == flat[content].tree_size()) return false;
  const bool lifetime =
      size == 2 && flat[content].is_punct('\'') && flat[content + 1].is_ident();
  return !lifetime;
}

/// One group's content [begin, end) still to look at.
struct Range {
  std::size_t begin;
  std::size_t end;
};

/// Turns the at-risk fragments directly inside `range` into parentheses and
/// queues the groups the macro built for the same treatment; copies of input
/// groups come back whole and are left alone.
void protect_range(std::vector<Token>& flat, Range range, std::vector<Range>& pending,
                   bool& changed) {
  const std::vector<std::size_t> trees = trees_of(flat, range.begin, range.end);
  for (std::size_t k = 0; k < trees.size(); ++k) {
    Token& t = flat[trees[k]];
    if (!t.is_group()) continue;
    const std::size_t content = trees[k] + 1;
    const bool copied = t.origin != kNoOrigin;
    if (copied && t.delimiter == Delimiter::None) {
      if (is_compound(flat, content, t.size) &&
          (operator_before(flat, trees, k) || operator_after(flat, trees, k))) {
        t.delimiter = Delimiter::Parenthesis;
        t.origin = kNoOrigin;
        changed = true;
      }
      continue;  // inside the fragment the compiler keeps the tokens as they came
    }
    if (!copied) pending.push_back({content, content + t.size});
  }
}

}  // namespace

TokenStream parenthesize_fragments(const TokenStream& stream) {
  const auto view = stream.flat();
  std::vector<Token> flat(view.begin(), view.end());
  bool changed = false;
  std::vector<Range> pending{{0, flat.size()}};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    protect_range(flat, range, pending, changed);
  }
  return changed ? TokenStream(std::move(flat)) : stream;
}

}  // namespace tfwrap
