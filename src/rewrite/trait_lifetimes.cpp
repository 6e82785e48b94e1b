#include "rewrite/trait_lifetimes.hpp"

#include <span>
#include <vector>

#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// An identifier a parenthesised group after which is `Fn(..)` sugar or a
/// `fn(..)` type: a path segment or `fn`, not `&mut (..)`, `*const (..)`,
/// `dyn (..)` or `impl (..)`, whose parentheses hold a type.
bool before_sugar(const Token& t) {
  return t.is_ident() && !t.is_keyword("mut") && !t.is_keyword("const") &&
         !t.is_keyword("dyn") && !t.is_keyword("impl");
}

/// Walks a trait path and counts its anonymous lifetimes; with a builder it
/// also copies the path, naming each one it finds.
struct LifetimeNamer {
  TokenBuilder* out = nullptr;
  std::size_t found = 0;

  struct Level {
    /// Elisions here are not the impl's lifetimes.
    bool quiet = false;
    /// The last tree was a path segment or `fn`: a `(` group after it is
    /// `Fn(..)` sugar or a `fn(..)` type.
    bool after_segment = false;
    /// The rest of the level follows a `->`: a sugar's return type.
    bool after_arrow = false;
    /// The last token was a joint `-`: a `>` now ends an arrow.
    bool joint_minus = false;
    /// The `_` after a `'` that was renamed, which is dropped.
    bool drop_next = false;
    std::size_t head = 0;
  };
  std::vector<Level> levels{Level{}};

  [[nodiscard]] bool quiet() const { return levels.back().quiet || levels.back().after_arrow; }

  void name_one() {
    if (out) out->lifetime(kSupertraitLifetime, out->call_site());
    ++found;
  }

  void open(const Token& head) {
    Level& level = levels.back();
    const bool sugar = head.delimiter == Delimiter::Parenthesis && level.after_segment;
    const bool braces = head.delimiter == Delimiter::Brace;
    level.after_segment = false;
    level.joint_minus = false;
    Level inner{.quiet = quiet() || sugar || braces};
    if (out) inner.head = out->open_group_like(head);
    levels.push_back(inner);
  }

  void close(const Token&) {
    const std::size_t head = levels.back().head;
    levels.pop_back();
    if (out) out->close_group(head);
  }

  void token(const Token& t, std::span<const Token> tokens) {
    Level& level = levels.back();
    if (level.drop_next) {
      level.drop_next = false;
      return;
    }
    const bool arrow = level.joint_minus && t.is_punct('>');
    level.joint_minus = t.is_punct('-') && t.spacing == Spacing::Joint;
    level.after_segment = before_sugar(t);
    if (arrow) level.after_arrow = true;
    const Token* next = next_tree(tokens, t);
    if (!quiet() && t.is_punct('&') && !(next && next->is_punct('\''))) {
      if (out) out->token(t);
      name_one();
      return;
    }
    if (!quiet() && t.is_punct('\'') && next && next->is_keyword("_")) {
      name_one();
      level.drop_next = true;
      return;
    }
    if (out) out->token(t);
  }
};

}  // namespace

bool trait_has_anonymous_lifetime(const Path& trait) {
  const TokenStream all = trait.tokens.loaded();
  LifetimeNamer counter;
  walk(all.flat(), counter);
  return counter.found > 0;
}

void append_with_named_lifetimes(TokenBuilder& out, const Path& trait) {
  const TokenStream all = trait.tokens.loaded();
  LifetimeNamer namer{.out = &out};
  walk(all.flat(), namer);
}

}  // namespace tfwrap
