// Printing syntax back to tokens. Printing a parsed node gives exactly the
// tokens it was parsed from, with their spans, in order.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

void print(TokenBuilder& out, const Attribute& attr);
/// Each attribute as written, in its own style, in order.
void print(TokenBuilder& out, const Attributes& attrs);
/// An attribute in outer form (`#[...]`), whatever its style.
void print_as_outer(TokenBuilder& out, const Attribute& attr);
void print(TokenBuilder& out, const Path& path);
void print(TokenBuilder& out, const Type& ty);
void print(TokenBuilder& out, const Visibility& vis);

/// Whether a type or const parameter is printed with its default (`= u8`).
enum class ParamDefault : unsigned char { Keep, Drop };

/// `#[a] 'a: 'b`
void print(TokenBuilder& out, const LifetimeParam& param);
/// `#[a] T: Bound = Default`
void print(TokenBuilder& out, const TypeParam& param, ParamDefault defaults);
/// `#[a] const N: usize = 3`
void print(TokenBuilder& out, const ConstParam& param, ParamDefault defaults);
/// One generic parameter, without its comma.
void print(TokenBuilder& out, const GenericParam& param, ParamDefault defaults);
/// A generic parameter's name alone: `'a` (as written), `T`, `N`.
void print_name(TokenBuilder& out, const GenericParam& param);
/// `<...>` with the parameters as written (no where clause).
void print_params(TokenBuilder& out, const Generics& generics);
void print(TokenBuilder& out, const WhereClause& where);
/// The where clause of `generics` as written, or nothing.
void print_where(TokenBuilder& out, const Generics& generics);
void print(TokenBuilder& out, const FnParam& param);  // without its comma
void print(TokenBuilder& out, const ReturnType& ret);
void print(TokenBuilder& out, const Signature& sig);
/// The body without the inner attributes that moved out of it: the tree it
/// came as, or, when they moved, its braces around the statements after them.
/// print(FnItem) puts them back.
void print(TokenBuilder& out, const Block& body);
void print(TokenBuilder& out, const FnItem& fn);
void print(TokenBuilder& out, const ImplFn& fn);
void print(TokenBuilder& out, const ImplMember& member);
void print(TokenBuilder& out, const ImplItem& impl);
void print(TokenBuilder& out, const ModItem& mod);
/// The parts of print(ModItem) around its items, for a writer that puts the
/// items in itself: the tokens before the braces (or the `;`), and the inner
/// attributes that open the braces.
void print_mod_head(TokenBuilder& out, const ModItem& mod);
void print_mod_inner_attrs(TokenBuilder& out, const ModItem& mod);
void print(TokenBuilder& out, const OtherItem& item);
void print(TokenBuilder& out, const Item& item);
void print(TokenBuilder& out, const File& file);

}  // namespace tfwrap
