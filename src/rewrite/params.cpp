#include "rewrite/params.hpp"

#include <string>

#include "rewrite/messages.hpp"
#include "syntax/builder.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

Result<ParamForms> receiver_forms(Arena& arena, const Receiver& self, Receivers receivers) {
  if (!self.attrs.empty()) return unsupported_at(self.attrs.front().span());
  if (self.colon) return unsupported_at(self.colon->span);
  if (receivers == Receivers::Rejected) {
    return Error::at(self.first_token().span, std::string(kReceiverOutsideImpl));
  }
  if (self.mut_kw && !self.ampersand) {
    // `mut self` binds the receiver mutably, which only the body needs; in the
    // local trait's bodyless declaration the pattern is even an error (E0642).
    TokenBuilder out(arena, self.self_kw.span);
    out.token(self.self_kw);
    return ParamForms{.outer = std::move(out).finish(), .inner = self.tokens, .call = self.self_kw};
  }
  return ParamForms{.outer = self.tokens, .inner = self.tokens, .call = self.self_kw};
}

/// `name: Type`, with the parameter's own colon and a copy of its type.
TokenStream named_param(Arena& arena, const Token& name, const TypedParam& param) {
  // Spans here all come from the input, so the call site is never used.
  TokenBuilder out(arena, param.colon.span);
  out.token(name).token(param.colon);
  print(out, param.ty);
  return std::move(out).finish();
}

Result<ParamForms> typed_forms(Arena& arena, const TypedParam& param, std::size_t position) {
  if (!param.attrs.empty()) return unsupported_at(param.attrs.front().span());
  switch (param.pat.kind) {
    case Pattern::Kind::Ident: {
      const Token& name = param.pat.ident;
      return ParamForms{.outer = named_param(arena, name, param), .inner = param.tokens, .call = name};
    }
    case Pattern::Kind::Wild: {
      Token name = param.pat.ident;  // the `_`, for its span
      name.kind = TokenKind::Ident;
      name.raw = false;
      name.text = arena.store("__arg_" + std::to_string(position) + "__");
      return ParamForms{.outer = named_param(arena, name, param), .inner = param.tokens, .call = name};
    }
    case Pattern::Kind::Other:
      break;
  }
  const Token& first = param.pat.tokens.flat().front();
  return unsupported_at(first.construct_span());
}

}  // namespace

Result<std::vector<ParamForms>> rewrite_params(Arena& arena, const std::vector<FnParam>& params,
                                               Receivers receivers) {
  std::vector<ParamForms> forms;
  forms.reserve(params.size());
  for (std::size_t position = 0; position < params.size(); ++position) {
    const auto& param = params[position].param;
    auto entry = std::holds_alternative<Receiver>(param)
                     ? receiver_forms(arena, std::get<Receiver>(param), receivers)
                     : typed_forms(arena, std::get<TypedParam>(param), position);
    if (!entry) return std::move(entry).error();
    forms.push_back(std::move(entry).value());
  }
  return forms;
}

}  // namespace tfwrap
