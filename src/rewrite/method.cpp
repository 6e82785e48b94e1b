#include "rewrite/method.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/emit.hpp"
#include "rewrite/messages.hpp"
#include "rewrite/self_type.hpp"
#include "rewrite/self_mentions.hpp"
#include "rewrite/self_tokens.hpp"
#include "rewrite/trait_lifetimes.hpp"
#include "syntax/generics_split.hpp"
#include "syntax/name_list.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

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

/// True when the signature itself requires `Self: Sized`: the method takes
/// `self` by value, or a parameter or the return value is `Self` (the
/// forms that need a sized type in any impl, whatever `Self` is).
bool proves_self_sized(const Signature& sig) {
  for (const FnParam& p : sig.params) {
    if (const Receiver* receiver = p.as_receiver(); receiver && !receiver->ampersand) {
      return true;
    }
    if (const TypedParam* typed = p.as_typed(); typed && is_plain_self(typed->ty)) {
      return true;
    }
  }
  return sig.output && is_plain_self(sig.output->ty);
}

struct LocalTrait {
  Token name;
  /// The declaration says what the user's impl means by `Self`: the self
  /// type, spelt out (`-> Option<Lanes>`, `Box<Bytes>`, `<Bytes as Tr>::X`).
  /// The compiler then knows whether it is sized and which traits it
  /// implements, where the declaring trait's `Self` is any type. Not when
  /// the self type has anonymous lifetimes, which would each become a new
  /// lifetime in the declaration.
  bool self_spelt_out = false;
  /// Without it, `Self: Sized` on the declaration when the signature names
  /// `Self` by value (`-> Option<Self>`, `other: Self`).
  bool sized_declaration = false;
  /// `: Trait` on the trait: a trait impl's method reaches associated items
  /// through `Self` (`-> Self::Output`, or `Self::Item` in its body), which
  /// only the impl's own trait provides.
  const Path* supertrait = nullptr;
  /// The lifetime the supertrait's anonymous ones (`Add<&V>`) are named
  /// by, or nothing: the local trait declares it before the impl's generics,
  /// its impl holds for any, and the call leaves it to inference.
  std::span<const std::string_view> supertrait_lifetimes;
  /// `Sized +` in front of it, when the signature shows that `Self` is sized:
  /// a trait with a parameter defaulting to `Self` (`Add<Rhs = Self>`) is
  /// well-formed as a bound only on a sized type, and any other trait
  /// accepts the bound on a sized type.
  bool sized_supertrait = false;
};

/// `use $trait_path as _;`, the path without generic arguments: the body
/// moves into the local trait's impl, where the impl's trait is no longer
/// the trait being implemented, so its methods and associated items would
/// not be in scope there (and another trait's could be picked in their
/// place). A single name is in scope already. The path's names resolve at
/// the call site (`Span::call_site().located_at`), so that the `use` means
/// what the impl header's path means in every edition (a 2015 `use` path
/// starts at the crate root, an impl header's at the module), and rustc does
/// not report the import when the body uses nothing of the trait. A leading
/// `::` keeps its span and so the meaning the user's edition gives it.
void emit_trait_import(TokenBuilder& out, const Path& trait) {
  if (trait.segments.empty() || (trait.segments.size() < 2 && !trait.leading_colon)) return;
  // `$crate` keeps the span of the `macro_rules!` that wrote it, whose
  // crate may be this one: there rustc would call the import unused.
  for (const PathSegment& segment : trait.segments) {
    if (segment.ident.origin == kNoOrigin) continue;
    emit_attribute(out, [&] {
      out.ident("allow");
      out.group(Delimiter::Parenthesis, [&] { out.ident("unused_imports"); });
    });
    break;
  }
  out.ident("use");
  if (trait.leading_colon) {
    const auto flat = trait.tokens.flat();
    out.token(flat[0]).token(flat[1]);
  }
  for (std::size_t i = 0; i < trait.segments.size(); ++i) {
    if (i > 0) out.punct("::");
    Token name = trait.segments[i].ident;
    // An identifier only the compiler can make (`$crate`) goes back as its
    // own object, whose span carries its meaning.
    if (name.origin == kNoOrigin) name.span = resolved_at_call_site(name.span);
    out.token(name);
  }
  out.ident("as").ident("_").punct(";");
}

/// `#[allow(non_camel_case_types)] trait $trait_name $impl_generics
/// [: [Sized +] Trait] $impl_where { unsafe fn $inner_name $fn_generics
/// ( $outer_params ) $ret $fn_where [Self: Sized] ; }`, with `Self` spelt
/// out in the declaration where it can be.
void emit_local_trait(TokenBuilder& out, const FunctionPieces& pieces, const ImplContext& impl,
                      const LocalTrait& trait) {
  emit_attribute(out, [&] {
    out.ident("allow");
    out.group(Delimiter::Parenthesis, [&] { out.ident("non_camel_case_types"); });
  });
  out.ident("trait").token(trait.name);
  print_declaration_form(out, impl.generics, trait.supertrait_lifetimes);
  if (trait.supertrait) {
    out.punct(":");
    if (trait.sized_supertrait) out.ident("Sized").punct("+");
    if (trait.supertrait_lifetimes.empty()) {
      print(out, *trait.supertrait);
    } else {
      append_with_named_lifetimes(out, *trait.supertrait, impl.trait_elided,
                                  trait.supertrait_lifetimes.front());
    }
  }
  print_where(out, impl.generics);
  out.group(Delimiter::Brace, [&] {
    // The local impl's function is a trait impl item, which clippy leaves
    // to the declaration.
    emit_allow_repeated_signature_lints(out, pieces);
    if (trait.self_spelt_out) {
      TokenBuilder declaration = out.fresh();
      emit_inner_signature(declaration, pieces, ParamList::Outer, InnerForm::UnsafeFn);
      append_with_self_type(out, std::move(declaration).finish(), impl.self_ty);
    } else {
      emit_inner_signature(out, pieces, ParamList::Outer, InnerForm::UnsafeFn);
      if (trait.sized_declaration) emit_self_sized_predicate(out, pieces.fn.sig.generics);
    }
    out.punct(";");
  });
}

/// `impl $impl_generics $trait_name $impl_type_generics for $self_ty
/// $impl_where { $inner_attrs unsafe fn $inner_name ... $body }`
void emit_local_impl(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                     const ImplContext& impl, const LocalTrait& trait) {
  out.ident("impl");
  print_declaration_form(out, impl.generics, trait.supertrait_lifetimes);
  out.token(trait.name);
  print_argument_form(out, impl.generics, trait.supertrait_lifetimes);
  out.ident("for");
  print(out, impl.self_ty);
  print_where(out, impl.generics);
  out.group(Delimiter::Brace, [&] {
    emit_inner_attrs(out, feature, pieces, InnerForm::UnsafeFn);
    emit_inner_signature(out, pieces, ParamList::Inner, InnerForm::UnsafeFn);
    print(out, pieces.fn.body);
  });
}

/// `unsafe { <Self as $trait_name $impl_type_generics> :: $inner_name
/// $turbofish ( $call_args ) }`, with `'_` for the supertrait's named
/// lifetime.
void emit_call(TokenBuilder& out, const FunctionPieces& pieces, const ImplContext& impl,
               const LocalTrait& trait) {
  static constexpr std::string_view kInferred[] = {"_"};
  const std::span<const std::string_view> inferred =
      trait.supertrait_lifetimes.empty() ? std::span<const std::string_view>{} : kInferred;
  out.ident("unsafe");
  out.group(Delimiter::Brace, [&] {
    out.punct("<").ident("Self").ident("as").token(trait.name);
    print_argument_form(out, impl.generics, inferred);
    out.punct(">").punct("::").token(pieces.inner_name);
    print_turbofish(out, pieces.fn.sig.generics);
    emit_call_args(out, pieces);
  });
}

}  // namespace

std::optional<Error> unsupported_by_compiler(const Signature& sig, RustcVersion rustc) {
  if (rustc.has_impl_trait_in_trait_returns() || !sig.output) return std::nullopt;
  // The local trait declares the method, and before 1.75 a trait method
  // cannot return `impl Trait` (E0562 at the generated declaration).
  struct Finder {
    std::optional<SpanId> found;
    WalkStep token(const Token& t) {
      if (!t.is_keyword("impl")) return WalkStep::Continue;
      found = t.span;
      return WalkStep::Stop;
    }
  };
  Finder finder;
  walk(sig.output->ty.tokens, finder);
  if (!finder.found) return std::nullopt;
  return Error::at(*finder.found, kImplTraitReturnNeeds175);
}

Token local_trait_name(ExpandContext& cx, const Token& method_name) {
  return cx.fresh_name(method_name, "__Impl_", method_name.text, "__");
}

std::optional<Error> generic_shadowing_the_header(const Signature& sig, const ImplContext& impl) {
  if (!sig.generics.has_params()) return std::nullopt;
  // The identifiers of the header that the local trait, its impl and the
  // declaration's spelt-out `Self` repeat inside the method, where the
  // method's own generics are in scope: those a generic can shadow, so not
  // a path's later segments (`a::U`), lifetimes (`'a`) or the associated
  // types of bindings (`Item = u8`).
  struct Collect {
    std::vector<std::string_view>& names;
    const Token* before = nullptr;  // the two tokens before, in this group
    const Token* last = nullptr;
    void open(const Token&) { before = last = nullptr; }
    void close(const Token&) { before = last = nullptr; }
    void token(const Token& t, std::span<const Token> level) {
      const bool after_path = last && last->is_punct(':') && before && before->is_punct(':') &&
                              before->spacing == Spacing::Joint;
      const bool lifetime = last && last->is_punct('\'') && last->spacing == Spacing::Joint;
      const Token* next = next_tree(level, t);
      const bool binding = next && next->is_punct('=') && next->spacing == Spacing::Alone;
      if (t.is_ident() && !t.raw && !after_path && !lifetime && !binding) names.push_back(t.text);
      before = last;
      last = &t;
    }
  };
  std::vector<std::string_view> header;
  const auto collect = [&](const TokenStream& tokens) { walk(tokens, Collect{header}); };
  collect(impl.self_ty.tokens);
  if (impl.trait_path) collect(impl.trait_path->tokens);
  std::vector<std::string_view> impl_params;
  for (const GenericParam& g : impl.generics.params) {
    if (const TypeParam* ty = g.as_type()) {
      impl_params.push_back(ty->name.text);
      collect(ty->bounds);
      collect(ty->default_value);
    } else if (const ConstParam* c = g.as_const()) {
      impl_params.push_back(c->name.text);
      collect(c->ty.tokens);
    } else if (const LifetimeParam* l = g.as_lifetime()) {
      collect(l->bounds);
    }
  }
  if (impl.generics.where_clause) collect(impl.generics.where_clause->tokens);
  for (const GenericParam& g : sig.generics.params) {
    const Token* name = g.as_type()    ? &g.as_type()->name
                        : g.as_const() ? &g.as_const()->name
                                       : nullptr;
    // A name the impl declares too is rustc's own error (E0403), kept.
    if (!name || !contains_name(header, name->text) || contains_name(impl_params, name->text)) {
      continue;
    }
    return Error::at(name->span, {kUnsupported, ": the generic parameter `", name->text,
                                  "` shadows the `", name->text,
                                  "` of the `impl` header, which the rewritten method names; "
                                  "rename it"});
  }
  return std::nullopt;
}

void emit_method(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                 const ImplContext& impl, const Token& trait_name) {
  const Signature& sig = pieces.fn.sig;
  // `Self::X` anywhere, the body included, needs the impl's trait.
  const bool projection = names_self_projection(sig) || names_self_projection(pieces.fn.body);
  const bool spelt_out = impl.self_ty_elided.empty();
  // The supertrait's anonymous lifetimes go by one name.
  std::string_view supertrait_lifetime[1];
  const bool names_lifetimes = projection && !impl.trait_elided.empty();
  if (names_lifetimes) {
    supertrait_lifetime[0] =
        supertrait_lifetime_name(out, impl.generics, sig, *impl.trait_path);
  }
  const LocalTrait trait{
      .name = trait_name,
      .self_spelt_out = spelt_out,
      .sized_declaration = !spelt_out && names_self_by_value(sig),
      .supertrait = projection ? impl.trait_path : nullptr,
      .supertrait_lifetimes = names_lifetimes
                                  ? std::span<const std::string_view>(supertrait_lifetime)
                                  : std::span<const std::string_view>{},
      .sized_supertrait = proves_self_sized(sig),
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
    emit_trait_import(out, *impl.trait_path);
    emit_local_trait(out, pieces, impl, trait);
    emit_local_impl(out, feature, pieces, impl, trait);
    emit_call(out, pieces, impl, trait);
  });
}

}  // namespace tfwrap
