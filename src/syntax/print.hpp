// Printing syntax back to tokens. Printing a parsed node gives exactly the
// tokens it was parsed from, with their spans, in order.
#pragma once

#include "syntax/builder.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

void print(TokenBuilder& out, const Attribute& attr);
/// An attribute in outer form (`#[...]`), whatever its style.
void print_as_outer(TokenBuilder& out, const Attribute& attr);
void print(TokenBuilder& out, const Path& path);
void print(TokenBuilder& out, const Type& ty);
void print(TokenBuilder& out, const Visibility& vis);
/// `<...>` with the parameters as written (no where clause).
void print_params(TokenBuilder& out, const Generics& generics);
void print(TokenBuilder& out, const WhereClause& where);
void print(TokenBuilder& out, const FnParam& param);  // without its comma
void print(TokenBuilder& out, const ReturnType& ret);
void print(TokenBuilder& out, const Signature& sig);
/// The block with `attrs` printed as written (each in its own style) at the
/// top of its braces. print(FnItem) passes the function's inner attributes.
void print_block(TokenBuilder& out, const Block& body, const Attributes& attrs);
void print(TokenBuilder& out, const FnItem& fn);
void print(TokenBuilder& out, const ImplFn& fn);
void print(TokenBuilder& out, const ImplMember& member);
void print(TokenBuilder& out, const ImplItem& impl);
void print(TokenBuilder& out, const ModItem& mod);
void print(TokenBuilder& out, const OtherItem& item);
void print(TokenBuilder& out, const Item& item);
void print(TokenBuilder& out, const File& file);

}  // namespace tfwrap
