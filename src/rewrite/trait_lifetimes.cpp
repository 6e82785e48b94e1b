#include "rewrite/trait_lifetimes.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "syntax/print.hpp"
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
  std::string_view name;
  std::size_t found = 0;

  struct Level {
    /// Elisions here are not the impl's lifetimes.
    bool quiet = false;
    /// The last tree was a path segment or `fn`: a `(` group after it is
    /// `Fn(..)` sugar or a `fn(..)` type.
    bool after_segment = false;
    /// A sugar's return type follows a `->`, up to the `,` or `>` that ends
    /// it at `arrow_angles` 0.
    bool after_arrow = false;
    int arrow_angles = 0;
    /// The last token was a joint `-`: a `>` now ends an arrow.
    bool joint_minus = false;
    /// The last token was a `'`: an identifier now is a lifetime's name.
    bool after_tick = false;
    /// The `_` after a `'` that was renamed, which is dropped.
    bool drop_next = false;
    std::size_t head = 0;
  };
  std::vector<Level> levels{Level{}};

  [[nodiscard]] bool quiet() const { return levels.back().quiet || levels.back().after_arrow; }

  /// Ends a sugar's return type at the `,` or `>` after it (`Tr<fn() -> u8,
  /// &u8>`): `<...>` is no group, so the level goes on past it.
  static void end_of_return_type(Level& level, const Token& t) {
    if (t.is_punct('<')) {
      ++level.arrow_angles;
    } else if (t.is_punct('>') || t.is_punct(',')) {
      if (level.arrow_angles == 0) {
        level.after_arrow = false;
      } else if (t.is_punct('>')) {
        --level.arrow_angles;
      }
    }
  }

  void name_one() {
    if (out) out->lifetime(name, out->call_site());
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
    level.after_segment = before_sugar(t) && !level.after_tick;
    level.after_tick = t.is_punct('\'');
    if (arrow) {
      level.after_arrow = true;
      level.arrow_angles = 0;
    } else if (level.after_arrow) {
      end_of_return_type(level, t);
    }
    // After the `;` of an array type comes its length, an expression, where
    // `&` is an operator.
    if (t.is_punct(';')) level.quiet = true;
    const Token* next = next_tree(tokens, t);
    if (!quiet() && t.is_punct('&') && !(next && next->is_punct('\''))) {
      if (out) {
        // A lifetime follows now: a `&` joint with the next `&` (`&&T`)
        // stands alone before it, as the lexer reads `&'a &'a T`.
        Token amp = t;
        amp.spacing = Spacing::Alone;
        out->token(amp);
      }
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
  LifetimeNamer counter;
  walk(trait.tokens, counter);
  return counter.found > 0;
}

void append_with_named_lifetimes(TokenBuilder& out, const Path& trait, std::string_view name) {
  LifetimeNamer namer{.out = &out, .name = name};
  walk(trait.tokens, namer);
}

std::string_view supertrait_lifetime_name(const TokenBuilder& scratch,
                                          const Generics& impl_generics, const Signature& sig,
                                          const Path& trait) {
  TokenBuilder pieces = scratch.fresh();
  print_params(pieces, impl_generics);
  print_where(pieces, impl_generics);
  print(pieces, sig);
  print(pieces, trait);
  // The names of its lifetimes: each identifier after a `'`.
  struct Names {
    std::vector<std::string_view> used;
    bool after_tick = false;
    void token(const Token& t) {
      if (after_tick && t.is_ident()) used.push_back(t.text);
      after_tick = t.is_punct('\'');
    }
    void open(const Token&) { after_tick = false; }
  };
  Names names;
  walk(std::move(pieces).finish(), names);
  const std::vector<std::string_view>& used = names.used;
  const auto is_used = [&](std::string_view name) {
    return std::find(used.begin(), used.end(), name) != used.end();
  };
  std::string_view name = "__lt__";
  for (std::size_t n = 1; is_used(name); ++n) {
    name = scratch.arena().store("__lt" + std::to_string(n) + "__");
  }
  return name;
}

}  // namespace tfwrap
