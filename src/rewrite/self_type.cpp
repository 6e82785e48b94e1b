/*
 * Copies a token stream while spelling out `Self`, and scans a type for lifetimes left unnamed.
 * Both load the lazy groups first, then walk the flat tokens and look at the next tree of the same
 * level to decide what a token means.
 */
#include "rewrite/self_type.hpp"

#include <span>
#include <vector>

#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// `Self` followed by `::`.
bool before_path_separator(std::span<const Token> level, const Token& self) {
  const Token* colon = next_tree(level, self);
  // Joint spacing tells `Self::N` from a bound such as `Self: ::core::marker::Sized`, whose first
  // colon stands alone.
  if (!colon || !colon->is_punct(':') || colon->spacing != Spacing::Joint) return false;
  const Token* second = next_tree(level, *colon);
  return second && second->is_punct(':');
}

/// Copies the walked trees into `out`, rebuilding every group.
struct SelfReplacer {
  TokenBuilder& out;
  const Type& self_ty;
  SelfPaths paths;
  // Builder indices of the groups still open, innermost last, so that each close sets the size of
  // its own head.
  std::vector<std::size_t> open_groups;

  void open(const Token& head) { open_groups.push_back(out.open_group_like(head)); }
  void close(const Token&) {
    out.close_group(open_groups.back());
    open_groups.pop_back();
  }
  void token(const Token& t, std::span<const Token> level) {
    if (!t.is_keyword("Self")) {
      out.token(t);
    } else if (before_path_separator(level, t)) {
      if (paths == SelfPaths::Kept) {
        out.token(t);
        return;
      }
      // Only `Self` is replaced; the `::` follows as ordinary tokens, so with self type `Foo<T>`,
      // `Self::N` becomes `<Foo<T>>::N`.
      out.punct("<", t.span);
      print(out, self_ty);
      out.punct(">", t.span);
    } else if (self_ty.kind == TypeKind::TraitObject || self_ty.kind == TypeKind::ImplTrait) {
      out.group(Delimiter::Parenthesis, [&] { print(out, self_ty); });
    } else {
      print(out, self_ty);
    }
  }
};

}  // namespace

void append_with_self_type(TokenBuilder& out, const TokenStream& tokens, const Type& self_ty,
                           SelfPaths paths) {
  const TokenStream all = tokens.loaded();
  walk(all.flat(), SelfReplacer{out, self_ty, paths, {}});
}

bool has_anonymous_lifetime(const Type& ty) {
  struct Finder {
    WalkStep token(const Token& t, std::span<const Token> level) {
      const Token* next = next_tree(level, t);
      // `&'a T` has a tick next and passes; `&T` stops the walk.
      const bool elided_reference = t.is_punct('&') && !(next && next->is_punct('\''));
      const bool placeholder = t.is_punct('\'') && next && next->is_keyword("_");
      return elided_reference || placeholder ? WalkStep::Stop : WalkStep::Continue;
    }
  };
  const TokenStream all = ty.tokens.loaded();
  return walk(all.flat(), Finder{}) == WalkStep::Stop;
}

}  // namespace tfwrap
