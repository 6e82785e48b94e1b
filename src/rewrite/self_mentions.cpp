#include "rewrite/self_mentions.hpp"

#include <span>
#include <string>

#include "rewrite/messages.hpp"
#include "rewrite/self_tokens.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// True when `visit(level, i)` holds for some `Self` identifier at any
/// depth of `tokens`, in source order, where `level` is the content of the
/// group around it (or the whole of `tokens`) and `i` its index there.
///
/// A lazy group is searched in its content stream where it stands, rather
/// than in a loaded copy of the whole: the parser has nearly always fetched
/// that content already, so the search copies and allocates nothing.
template <class Visit>
bool any_self(const TokenStream& tokens, Visit& visit) {
  struct Finder {
    Visit& visit;
    WalkStep token(const Token& t, std::span<const Token> level) {
      const auto i = static_cast<std::size_t>(&t - level.data());
      return t.is_keyword("Self") && visit(level, i) ? WalkStep::Stop : WalkStep::Continue;
    }
  };
  return walk(tokens, Finder{visit}) == WalkStep::Stop;
}

bool self_by_value_in(const TokenStream& tokens) {
  auto by_value = [](std::span<const Token> level, std::size_t i) {
    return !starts_self_path(level, i) && !behind_reference(level, i);
  };
  return any_self(tokens, by_value);
}

bool self_projection_in(const TokenStream& tokens) {
  auto projection = [](std::span<const Token> level, std::size_t i) {
    if (starts_self_path(level, i)) return true;
    const Token* next = next_tree(level, level[i]);
    const bool after_lt = i > 0 && level[i - 1].is_punct('<');
    return after_lt && next && next->is_keyword("as");
  };
  return any_self(tokens, projection);
}

template <class Test>
bool any_param_type_or_output(const Signature& sig, Test&& test) {
  for (const FnParam& p : sig.params) {
    if (const TypedParam* typed = p.as_typed(); typed && test(typed->ty.tokens)) {
      return true;
    }
  }
  return sig.output && test(sig.output->ty.tokens);
}

/// Calls `test` on each type-bearing piece of the signature in source order
/// (generic bounds, defaults and const types, parameter types, the return
/// type, the where clause) until one returns true. Receivers are skipped:
/// their explicit types are rejected before these checks run.
template <class Test>
bool any_signature_piece(const Signature& sig, Test&& test) {
  for (const GenericParam& g : sig.generics.params) {
    if (const TypeParam* ty = g.as_type()) {
      if (test(ty->bounds) || test(ty->default_value)) return true;
    } else if (const ConstParam* c = g.as_const()) {
      if (test(c->ty.tokens) || test(c->default_value)) return true;
    }
  }
  if (any_param_type_or_output(sig, test)) return true;
  return sig.generics.where_clause && test(sig.generics.where_clause->tokens);
}

}  // namespace

bool names_self_by_value(const Signature& sig) {
  return any_param_type_or_output(sig, self_by_value_in);
}

bool names_self_projection(const Signature& sig) {
  return any_signature_piece(sig, self_projection_in);
}

bool names_self_projection(const Block& body) { return self_projection_in(body.statements()); }

std::optional<Error> self_type_in_signature(const Signature& sig) {
  std::optional<SpanId> first;
  auto note = [&](std::span<const Token> level, std::size_t i) {
    first = level[i].span;
    return true;
  };
  any_signature_piece(sig, [&](const TokenStream& tokens) { return any_self(tokens, note); });
  if (!first) return std::nullopt;
  return receiver_outside_impl_at(*first);
}

}  // namespace tfwrap
