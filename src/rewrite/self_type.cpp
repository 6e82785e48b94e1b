#include "rewrite/self_type.hpp"

#include <span>
#include <vector>

#include "rewrite/self_tokens.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

/// Copies the walked trees into `out`, rebuilding every group.
struct SelfReplacer {
  TokenBuilder& out;
  const Type& self_ty;
  struct Level {
    std::size_t head;
    Delimiter delimiter;
    /// Inside a constant: an array type's length (after its `;`) or a
    /// braced generic argument, where `Self::N` names a constant.
    bool constant;
  };
  std::vector<Level> levels;

  [[nodiscard]] bool in_constant() const { return !levels.empty() && levels.back().constant; }

  void open(const Token& head) {
    const bool constant = in_constant() || head.delimiter == Delimiter::Brace;
    levels.push_back({out.open_group_like(head), head.delimiter, constant});
  }
  void close(const Token&) {
    out.close_group(levels.back().head);
    levels.pop_back();
  }
  void token(const Token& t, std::span<const Token> level) {
    if (t.is_punct(';') && !levels.empty() && levels.back().delimiter == Delimiter::Bracket) {
      levels.back().constant = true;
    }
    if (!t.is_keyword("Self")) {
      out.token(t);
      return;
    }
    const auto i = static_cast<std::size_t>(&t - level.data());
    if (starts_self_path(level, i)) {
      // A constant needs the type itself: the local trait's `Self` is a
      // generic parameter, which a constant may not use.
      if (!in_constant()) {
        out.token(t);
        return;
      }
      out.punct("<", t.span);
      print(out, self_ty);
      out.punct(">", t.span);
    } else if (behind_reference(level, i)) {
      // A reference's target need not be sized, and `&Self` means what the
      // impl means by it: spelt out, a trait object would take the
      // reference's lifetime instead of `'static` (`&(dyn Shape)`), and
      // clippy would see `&Vec<u8>` or `&Box<T>` the user never wrote.
      out.token(t);
    } else if (self_ty.kind == TypeKind::TraitObject || self_ty.kind == TypeKind::ImplTrait) {
      out.group(Delimiter::Parenthesis, [&] { print(out, self_ty); });
    } else {
      print(out, self_ty);
    }
  }
};

}  // namespace

void append_with_self_type(TokenBuilder& out, const TokenStream& tokens, const Type& self_ty) {
  walk(tokens, SelfReplacer{out, self_ty, {}});
}

}  // namespace tfwrap
