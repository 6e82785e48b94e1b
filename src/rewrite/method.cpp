#include "rewrite/method.hpp"

#include <string>

#include "rewrite/emit.hpp"
#include "rewrite/self_mentions.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/print.hpp"

namespace tfwrap {

namespace {

/// "__Impl_" + the method's name + "__", at the name's span; a raw name
/// contributes its text without `r#`.
Token trait_name_of(Arena& arena, const Token& name) {
  return renamed(name, arena.store("__Impl_" + std::string(name.text) + "__"));
}

/// `Self: Sized` as the last predicate of the declaration's where clause, or
/// as a where clause of its own.
void emit_self_sized_predicate(TokenBuilder& out, const Generics& fn_generics) {
  if (!fn_generics.where_clause) {
    out.ident("where");
  } else {
    // The last tree, not the last entry: a comma inside a group that ends
    // the clause (`F: Fn(u8,)`) is no separator.
    const auto flat = fn_generics.where_clause->tokens.flat();
    const Token* last = nullptr;
    for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
      last = it.get();
    }
    const bool ends_with_comma = last && last->is_punct(',');
    const bool has_predicates = flat.size() > 1;
    if (has_predicates && !ends_with_comma) out.punct(",");
  }
  out.ident("Self").punct(":").ident("Sized");
}

/// `[T]`, `str` or a trait object: types that are unsized whatever their
/// parameters.
bool is_unsized_as_written(const Type& ty) {
  if (ty.kind == TypeKind::Slice || ty.kind == TypeKind::TraitObject) return true;
  const auto flat = ty.tokens.flat();
  return ty.kind == TypeKind::Path && flat.size() == 1 && flat[0].is_keyword("str");
}

struct LocalTrait {
  Token name;
  /// `Self: Sized` on the declaration: the signature takes or returns `Self`
  /// by value, and `Self` may be unsized in a trait.
  bool sized_declaration = false;
  /// `: Sized + Trait` on the trait: a trait impl's method reaches associated
  /// items through `Self` (`-> Self::Output`, or `Self::Item` in its body),
  /// which only the impl's own trait provides. `Sized`, because traits with a
  /// `Rhs = Self` default are only well-formed for sized types; it is left
  /// out for a self type that is unsized as written (`[T]`, `str`, `dyn Tr`),
  /// which could never implement the local trait with it.
  const Path* supertrait = nullptr;
  bool sized_supertrait = false;
};

/// `#[allow(non_camel_case_types)] trait $trait_name $impl_generics
/// [: Sized + Trait] $impl_where { unsafe fn $inner_name $fn_generics
/// ( $outer_params ) $ret $fn_where [Self: Sized] ; }`
void emit_local_trait(TokenBuilder& out, const FunctionPieces& pieces, const ImplContext& impl,
                      const LocalTrait& trait) {
  emit_attribute(out, [&] {
    out.ident("allow");
    out.group(Delimiter::Parenthesis, [&] { out.ident("non_camel_case_types"); });
  });
  out.ident("trait").token(trait.name);
  print_declaration_form(out, impl.generics);
  if (trait.supertrait) {
    out.punct(":");
    if (trait.sized_supertrait) out.ident("Sized").punct("+");
    print(out, *trait.supertrait);
  }
  print_where(out, impl.generics);
  out.group(Delimiter::Brace, [&] {
    emit_inner_signature(out, pieces, ParamList::Outer);
    if (trait.sized_declaration) emit_self_sized_predicate(out, pieces.fn.sig.generics);
    out.punct(";");
  });
}

/// `impl $impl_generics $trait_name $impl_type_generics for $self_ty
/// $impl_where { $inner_attrs unsafe fn $inner_name ... $body }`
void emit_local_impl(TokenBuilder& out, const Token& feature, const FunctionPieces& pieces,
                     const ImplContext& impl, const LocalTrait& trait) {
  out.ident("impl");
  print_declaration_form(out, impl.generics);
  out.token(trait.name);
  print_argument_form(out, impl.generics);
  out.ident("for");
  print(out, impl.self_ty);
  print_where(out, impl.generics);
  out.group(Delimiter::Brace, [&] {
    emit_inner_attrs(out, feature, pieces);
    emit_inner_signature(out, pieces, ParamList::Inner);
    print_block(out, pieces.fn.body, {});
  });
}

/// `unsafe { <Self as $trait_name $impl_type_generics> :: $inner_name
/// $turbofish ( $call_args ) }`
void emit_call(TokenBuilder& out, const FunctionPieces& pieces, const ImplContext& impl,
               const LocalTrait& trait) {
  out.ident("unsafe");
  out.group(Delimiter::Brace, [&] {
    out.punct("<").ident("Self").ident("as").token(trait.name);
    print_argument_form(out, impl.generics);
    out.punct(">").punct("::").token(pieces.inner_name);
    print_turbofish(out, pieces.fn.sig.generics);
    emit_call_args(out, pieces);
  });
}

}  // namespace

void emit_method(TokenBuilder& out, const Token& feature, const FunctionPieces& pieces,
                 const ImplContext& impl) {
  const Signature& sig = pieces.fn.sig;
  // Only a trait impl has a trait to add, so only then is the body scanned.
  const bool projection = impl.trait_path && (names_self_projection(sig) ||
                                              names_self_projection(pieces.fn.body));
  const LocalTrait trait{
      .name = trait_name_of(out.arena(), sig.name),
      .sized_declaration = names_self_by_value(sig),
      .supertrait = projection ? &*impl.trait_path : nullptr,
      .sized_supertrait = !is_unsized_as_written(impl.self_ty),
  };
  emit_inline_always(out);
  // A `#[test]` method gets no guard: rustc rejects `#[test]` on associated
  // functions, and a guard would hide that error in builds without the
  // feature and remove the method from them. The attribute stays among the
  // outer attributes, so rustc reports it at the user's `#[test]`.
  emit_outer_attrs(out, pieces.attrs);
  emit_outer_signature(out, pieces);
  // The user's braces, as for a free function: the outer method then spans
  // the user's method, and lints about it land there.
  out.group_like(pieces.fn.body.brace, [&] {
    emit_local_trait(out, pieces, impl, trait);
    emit_local_impl(out, feature, pieces, impl, trait);
    emit_call(out, pieces, impl, trait);
  });
}

}  // namespace tfwrap
