#include "rewrite/params.hpp"

#include <string>

#include "rewrite/messages.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

Result<Token> receiver_name(const Receiver& self, Receivers receivers) {
  if (!self.attrs.empty()) return unsupported_at(self.attrs.front().span());
  if (self.colon) return unsupported_at(self.colon->span);
  if (receivers == Receivers::Rejected) {
    return fail_at(self.first_token().span, kReceiverOutsideImpl);
  }
  return self.self_kw;
}

/// A name of the user's that starts with `_` (`_x`), at its own place but
/// resolved at the call site. The outer parameter and the argument of the
/// call are the only uses of it, and both are then the macro's: clippy's
/// `used_underscore_binding` stays silent about a `_x` the user never uses,
/// as for any macro output, while the body keeps the user's own token in
/// the inner signature. Both uses carry the same span, so they resolve to
/// each other wherever the parameter's token came from. Other names keep
/// their span: the call site has the macro crate's edition, where `try` or
/// `async` of a 2015 crate would be keywords.
Token outer_name(Token name) {
  if (name.origin == kNoOrigin && name.text.starts_with('_')) {
    name.span = resolved_at_call_site(name.span);
  }
  return name;
}

/// The name the macro gives a `_` parameter, "__arg_" + its position +
/// "__", at the `_`'s place but resolved at the mixed site: a local
/// variable there is the macro's own, which no name of the user's meets, so
/// a parameter the user named `__arg_1__` keeps its own.
Token wildcard_name(Arena& arena, const Token& wildcard, std::size_t position) {
  Token name = renamed(wildcard, arena.store(join_text({"__arg_", std::to_string(position), "__"})));
  name.span = resolved_at_mixed_site(name.span);
  return name;
}

Result<Token> typed_name(Arena& arena, const TypedParam& param, std::size_t position) {
  if (!param.attrs.empty()) return unsupported_at(param.attrs.front().span());
  switch (param.pat.kind) {
    case Pattern::Kind::Ident:
      return outer_name(param.pat.ident);
    case Pattern::Kind::Wild:
      return wildcard_name(arena, param.pat.ident, position);
    case Pattern::Kind::Other:
      break;
  }
  return unsupported_at(param.pat.tokens.flat().front().construct_span());
}

}  // namespace

Result<std::vector<Token>> param_names(Arena& arena, const std::vector<FnParam>& params,
                                       Receivers receivers) {
  std::vector<Token> names;
  names.reserve(params.size());
  for (std::size_t position = 0; position < params.size(); ++position) {
    const FnParam& param = params[position];
    auto name = param.as_receiver() ? receiver_name(*param.as_receiver(), receivers)
                                    : typed_name(arena, *param.as_typed(), position);
    if (!name) return std::move(name).failure();
    names.push_back(*name);
  }
  return names;
}

void print_outer_param(TokenBuilder& out, const FnParam& param, const Token& name) {
  if (const Receiver* self = param.as_receiver()) {
    if (self->mut_kw && !self->ampersand) {
      out.token(self->self_kw);
    } else {
      print(out, param);
    }
    return;
  }
  const TypedParam& typed = *param.as_typed();
  out.token(name).token(typed.colon);
  print(out, typed.ty);
}

}  // namespace tfwrap
