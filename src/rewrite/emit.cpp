#include "rewrite/emit.hpp"

#include <optional>
#include <string>

#include "compile_error.hpp"
#include "syntax/literal.hpp"

namespace tfwrap {

void emit_feature_value(TokenBuilder& out, const Token& feature) {
  const std::optional<std::string> value = string_literal_value(feature.text);
  if (!value || value->find(' ') == std::string::npos) {
    out.token(feature);
    return;
  }
  std::string cleaned = *value;
  std::erase(cleaned, ' ');
  out.string_literal(cleaned, feature.span);
}

void emit_target_feature(TokenBuilder& out, const Token& feature) {
  emit_attribute(out, [&] {
    out.ident("target_feature");
    out.group(Delimiter::Parenthesis, [&] {
      out.ident("enable").punct("=");
      emit_feature_value(out, feature);
    });
  });
}

void emit_inline_always(TokenBuilder& out) {
  emit_attribute(out, [&] {
    out.ident("inline");
    out.group(Delimiter::Parenthesis, [&] { out.ident("always"); });
  });
}

void emit_inline(TokenBuilder& out) {
  emit_attribute(out, [&] { out.ident("inline"); });
}

void emit_forbid_unsafe_op_in_unsafe_fn(TokenBuilder& out) {
  emit_attribute(out, [&] {
    out.ident("forbid");
    out.group(Delimiter::Parenthesis, [&] { out.ident("unsafe_op_in_unsafe_fn"); });
  });
}

}  // namespace tfwrap
