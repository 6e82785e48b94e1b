#include "rewrite/trait_lifetimes.hpp"

#include <span>
#include <string>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/name_list.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// Copies the walked path, naming each elision the parser noted: `&` gets
/// the lifetime after it, the `'_` of a `'_` the name in place of `_`.
struct LifetimeNamer {
  TokenBuilder& out;
  std::span<const Token* const> elided;
  std::string_view name;
  std::vector<std::size_t> heads;
  bool drop_next = false;

  [[nodiscard]] bool noted(const Token& t) const {
    for (const Token* e : elided) {
      if (e == &t) return true;
    }
    return false;
  }
  void open(const Token& head) { heads.push_back(out.open_group_like(head)); }
  void close(const Token&) {
    out.close_group(heads.back());
    heads.pop_back();
  }
  void token(const Token& t) {
    if (drop_next) {
      drop_next = false;
      return;
    }
    if (!noted(t)) {
      out.token(t);
      return;
    }
    if (t.is_punct('&')) {
      // A lifetime follows now: a `&` joint with the next `&` (`&&T`)
      // stands alone before it, as the lexer reads `&'a &'a T`.
      Token amp = t;
      amp.spacing = Spacing::Alone;
      out.token(amp);
    } else {
      drop_next = true;  // the `_` of `'_`
    }
    out.lifetime(name, out.call_site());
  }
};

}  // namespace

void append_with_named_lifetimes(TokenBuilder& out, const Path& trait,
                                 std::span<const Token* const> elided, std::string_view name) {
  walk(trait.tokens, LifetimeNamer{out, elided, name, {}});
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
  if (!contains_name(names.used, "__lt__")) return "__lt__";
  std::string name;
  for (std::size_t n = 1;; ++n) {
    name = join_text({"__lt", std::to_string(n), "__"});
    if (!contains_name(names.used, name)) return scratch.arena().store(std::move(name));
  }
}

}  // namespace tfwrap
