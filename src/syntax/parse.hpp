// Entry points of the item parser. Each parses a whole stream: tokens left
// after the construct give "unexpected token" at the first of them. `scope`
// is where "unexpected end of input, ..." is reported (the call site for a
// macro's input).
#pragma once

#include "syntax/error.hpp"
#include "syntax/parse_input.hpp"
#include "syntax/tree.hpp"

namespace tfwrap {

/// Exactly one item, with its outer attributes.
[[nodiscard]] Result<Item> parse_item(const TokenStream& tokens, SpanId scope);
/// Exactly one module item; any other item fails with "expected `mod`" at
/// the first token after its attributes, visibility and optional `unsafe`.
[[nodiscard]] Result<ModItem> parse_mod_item(const TokenStream& tokens, SpanId scope);
/// A whole file: inner attributes first, then items.
[[nodiscard]] Result<File> parse_file(const TokenStream& tokens, SpanId scope);
/// A run of associated items, as in the braces of an `impl` block after its
/// inner attributes (so an inner attribute here is an error).
[[nodiscard]] Result<std::vector<ImplMember>> parse_impl_members(const TokenStream& tokens,
                                                                 SpanId scope);
/// Exactly one string literal, plain or raw (alone or as the only token of
/// an invisible group, as `macro_rules!` forwards a literal): "expected string literal",
/// "unexpected end of input, expected string literal", "unexpected token".
[[nodiscard]] Result<Token> parse_string_literal_only(const TokenStream& tokens, SpanId scope);

// Grammar pieces, for callers that parse within a larger construct. Each
// consumes what it parses from `in` and leaves the rest.
[[nodiscard]] Result<Item> parse_item_at(ParseInput& in);
[[nodiscard]] Result<Attributes> parse_outer_attributes(ParseInput& in);
[[nodiscard]] Result<Attributes> parse_inner_attributes(ParseInput& in);
[[nodiscard]] Result<Path> parse_path(ParseInput& in);
[[nodiscard]] Result<Type> parse_type(ParseInput& in);
[[nodiscard]] Result<Visibility> parse_visibility(ParseInput& in);
/// The `<...>` parameter list into `generics`, a default one, which stays
/// empty when there is no `<`. The where clause comes later in every item,
/// so it is parsed separately.
[[nodiscard]] Status parse_generics(ParseInput& in, Generics& generics);
/// `where ...` up to `{`, `;`, `=` or the end, into `where`; left as it is
/// without `where`.
[[nodiscard]] Status parse_where_clause(ParseInput& in, std::optional<WhereClause>& where);

}  // namespace tfwrap
