#include "rewrite/self_type.hpp"

#include <string>
#include <variant>

#include "rewrite/messages.hpp"

namespace tfwrap {

namespace {

/// The first `Self` among `tokens`, group contents included.
const Token* first_self_token(const TokenStream& tokens) {
  for (const Token& tok : tokens.flat()) {
    if (tok.is_keyword("Self")) return &tok;
  }
  return nullptr;
}

/// The first `Self` of one generic parameter: its bounds, type or default.
const Token* first_self_in_param(const GenericParam& param) {
  if (const auto* type = std::get_if<TypeParam>(&param.param)) {
    if (const Token* found = first_self_token(type->bounds)) return found;
    return first_self_token(type->default_value);
  }
  if (const auto* konst = std::get_if<ConstParam>(&param.param)) {
    if (const Token* found = first_self_token(konst->ty.tokens)) return found;
    return first_self_token(konst->default_value);
  }
  return nullptr;  // a lifetime's bounds are lifetimes
}

const Token* first_self_in_signature(const Signature& sig) {
  for (const GenericParam& param : sig.generics.params) {
    if (const Token* found = first_self_in_param(param)) return found;
  }
  for (const FnParam& param : sig.params) {
    // Receivers never get here: outside an impl they are rejected first.
    if (const auto* typed = std::get_if<TypedParam>(&param.param)) {
      if (const Token* found = first_self_token(typed->ty.tokens)) return found;
    }
  }
  if (sig.output) {
    if (const Token* found = first_self_token(sig.output->ty.tokens)) return found;
  }
  if (sig.generics.where_clause) return first_self_token(sig.generics.where_clause->tokens);
  return nullptr;
}

}  // namespace

std::optional<Error> self_type_in_signature(const Signature& sig) {
  if (const Token* self = first_self_in_signature(sig)) {
    return Error::at(self->span, std::string(kReceiverOutsideImpl));
  }
  return std::nullopt;
}

}  // namespace tfwrap
