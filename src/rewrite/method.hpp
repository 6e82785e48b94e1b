// The method form of a trait impl: a local trait holds the body.
#pragma once

#include <optional>
#include <span>

#include "rewrite/context.hpp"
#include "rewrite/feature.hpp"
#include "rewrite/function_pieces.hpp"
#include "rustc_version.hpp"
#include "syntax/builder.hpp"
#include "syntax/error.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// The enclosing `impl` block, referred to: its generics (with where
/// clause), its self type and for a trait impl the trait's path as written,
/// with the lifetimes each leaves out as the parser noted them.
struct ImplContext {
  const Generics& generics;
  const Type& self_ty;
  std::span<const Token* const> self_ty_elided;
  /// Null for an inherent impl.
  const Path* trait_path = nullptr;
  std::span<const Token* const> trait_elided = {};
};

/// An error when the method form cannot be compiled by `rustc`: a return
/// type holding `impl Trait` before 1.75, at its `impl`.
[[nodiscard]] std::optional<Error> unsupported_by_compiler(const Signature& sig,
                                                          RustcVersion rustc);

/// An error at the first type or const parameter of the method named like
/// an identifier of the impl's header (its self type, trait path, bounds or
/// where clause) that is none of the impl's own parameters: the local trait
/// and its impl repeat the header inside the method, where that name would
/// be the method's parameter (`impl U { fn conv<U>(..) }`).
[[nodiscard]] std::optional<Error> generic_shadowing_the_header(const Signature& sig,
                                                                const ImplContext& impl);

/// "__Impl_" + the method's name + "__" (a numbered variant when the input
/// spells it), at the name's span; a raw name contributes its text without
/// `r#`.
[[nodiscard]] Token local_trait_name(ExpandContext& cx, const Token& method_name);

/// The method form of a trait impl (`impl.trait_path` is set; an inherent
/// impl's methods get sibling methods instead, inherent_method.hpp):
/// `#[inline(always)] $outer_attrs $vis fn $name ... { $trait_import
/// $local_trait $local_impl $call }`. A trait method cannot be a safe
/// `#[target_feature]` fn, nor can the impl gain a method the trait lacks,
/// so the outer method declares a local trait carrying the impl's generics, implements it for the self type with the feature-enabled
/// inner function and the method's body, and calls that function through
/// `<Self as $trait_name ...>`, so the body sees `self`, `Self` and every
/// generic parameter of the impl.
void emit_method(TokenBuilder& out, const Feature& feature, const FunctionPieces& pieces,
                 const ImplContext& impl, const Token& trait_name);

}  // namespace tfwrap
