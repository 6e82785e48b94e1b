#include "rewrite/inherent_method.hpp"

#include "rewrite/emit.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

void emit_inherent_method(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                          InnerForm form) {
  emit_inline_always(out);
  // Clippy's pedantic `inline_always` skips a function whose body starts
  // with an item, as the other forms' bodies do; this one is only the call.
  emit_allow_clippy(out, "inline_always");
  // A `#[test]` method gets no guard: rustc rejects `#[test]` on associated
  // functions, and a guard would hide that error in builds without the
  // feature and remove the method from them.
  emit_outer_attrs(out, pieces.attrs);
  emit_outer_signature(out, pieces);
  // The user's braces: the outer method then spans the user's method, and
  // lints about it land there.
  out.group_like(pieces.fn.body.brace, [&] {
    out.ident("unsafe");
    out.group(Delimiter::Brace, [&] {
      out.ident("Self").punct("::").token(pieces.inner_name);
      print_turbofish(out, pieces.fn.sig.generics);
      emit_call_args(out, pieces);
    });
  });
  // The sibling exists where the method does, and the lint levels the user
  // set on the method reach the body in it.
  for (const Attribute& attr : pieces.attrs.outer) {
    if (is_cfg_or_lint_level(attr)) print_as_outer(out, attr);
  }
  emit_inner_function(out, feature, pieces, form);
}

}  // namespace tfwrap
