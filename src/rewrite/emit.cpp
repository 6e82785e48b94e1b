#include "rewrite/emit.hpp"

#include <optional>
#include <string>
#include <vector>

#include "compile_error.hpp"
#include "rewrite/feature_string.hpp"
#include "syntax/literal.hpp"

namespace tfwrap {

void emit_feature_value(TokenBuilder& out, const Token& feature) {
  const std::optional<std::string> value = string_literal_value(feature.text);
  if (!value) {
    out.token(feature);
    return;
  }
  const std::vector<std::string> pieces = enabled_features(*value);
  std::string cleaned = pieces.front();
  for (std::size_t i = 1; i < pieces.size(); ++i) cleaned += "," + pieces[i];
  if (cleaned == *value) {
    out.token(feature);
  } else {
    out.string_literal(cleaned, feature.span);
  }
}

void emit_target_feature(TokenBuilder& out, const Token& feature) {
  emit_attribute(out, [&] {
    out.ident("target_feature");
    out.group(Delimiter::Parenthesis, [&] {
      // `enable` and `=` at the literal's span: rustc reports a bad feature
      // at the span of the whole `enable = "..."`, which is then the string.
      out.ident("enable", feature.span).punct("=", feature.span);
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
