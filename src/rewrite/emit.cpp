/*
 * Appends attribute templates to a caller's builder, with emit_attribute making the `#` and
 * brackets around each. The target-feature template leaves the choice of string token to
 * emit_feature_value. list_attribute differs from the rest: it consumes its builder and returns a
 * node whose fields are cut from the finished tokens.
 */
#include "rewrite/emit.hpp"

#include <cstdint>
#include <string>

namespace tfwrap {

void emit_feature_value(TokenBuilder& out, const Feature& feature) {
  const Token& literal = feature.literal();
  // Without a decoded value there is nothing to compare, so the token goes out unchanged.
  if (!feature.value()) {
    out.token(literal);
    return;
  }
  const std::string enabled = feature.enabled_value();
  // `"avx2, fma"` rejoins as `avx2,fma`, which differs from the value, so a new literal is made;
  // `"avx2,fma"` compares equal and keeps the user's own token.
  if (enabled == *feature.value()) {
    out.token(literal);
  } else {
    out.string_literal(enabled, literal.span);
  }
}

void emit_target_feature(TokenBuilder& out, const Feature& feature) {
  emit_attribute(out, [&] {
    out.ident("target_feature");
    out.group(Delimiter::Parenthesis, [&] {
      // `enable` and `=` at the literal's span: rustc reports a bad feature
      // at the span of the whole `enable = "..."`, which is then the string.
      out.ident("enable", feature.literal().span).punct("=", feature.literal().span);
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

Attribute list_attribute(TokenBuilder&& out, std::string_view name, SpanId name_span,
                         const TokenStream& content) {
  emit_attribute(out, [&] {
    out.ident(name, name_span);
    out.group(Delimiter::Parenthesis, [&] { out.append(content); });
  });
  // The flat entries: `#`, the brackets, the name, the parentheses and their
  // content, which is what the attribute's fields point at.
  const TokenStream tokens = std::move(out).finish();
  // These indexes hold only if `out` came in empty. With name `cfg` and content `test`, the
  // entries are `#` 0, brackets 1, `cfg` 2, parentheses 3, `test` 4, and `end` is 5.
  constexpr std::uint32_t kBrackets = 1;
  constexpr std::uint32_t kPath = 2;
  constexpr std::uint32_t kList = 3;
  const std::uint32_t end = tokens.flat_size();
  Attribute attr;
  attr.style = AttrStyle::Outer;
  attr.form = AttrForm::List;
  attr.pound = tokens.flat()[0];
  attr.brackets = tokens.slice(kBrackets, end);
  attr.path.segments.push_back(PathSegment{.ident = tokens.flat()[kPath], .arguments = {}});
  attr.path.tokens = tokens.slice(kPath, kList);
  // Nothing follows the parentheses inside the brackets, so both slices can run to the same `end`.
  attr.list = tokens.slice(kList, end);
  return attr;
}

void emit_allow_clippy(TokenBuilder& out, std::string_view lint) {
  emit_attribute(out, [&] {
    out.ident("allow");
    out.group(Delimiter::Parenthesis, [&] { out.ident("clippy").punct("::").ident(lint); });
  });
}

}  // namespace tfwrap
