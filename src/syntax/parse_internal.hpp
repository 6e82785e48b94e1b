// Grammar pieces shared by parse_type.cpp, parse_fn_impl.cpp and
// parse_item.cpp (not part of the public parse API). Each piece consumes what
// it recognises from `in` and leaves the cursor after it; on failure the
// cursor position is unspecified.
//
// Most pieces return only a Status: their caller cuts the tokens they
// consumed with `in.since(start)`, so nothing is copied while parsing. A
// piece that makes a node fills in one its caller holds (or appends one to
// a list): a node in a Result was moved at every step up, and each move and
// destruction was compiled again at each step (build time). On failure the
// node is partly filled; every caller then fails too, and the whole tree
// goes.
#pragma once

#include <span>
#include <string_view>

#include "syntax/lookahead.hpp"
#include "syntax/parse.hpp"

namespace tfwrap::parse_detail {

// ---------------------------------------------------------------- tokens

/// The position after those of the optional `qualifiers` that stand, in
/// this order, from `n` trees ahead (`const`, `async`, `unsafe` before `fn`).
/// (Word lists are static arrays, which a braced list at each call would
/// have built on the stack every time.)
[[nodiscard]] std::size_t after_qualifiers(const ParseInput& in,
                                           std::span<const std::string_view> qualifiers,
                                           std::size_t n = 0);
/// `*tok` into `slot` when there is a token: a node's optional keyword or
/// punctuation (out of line, as every node has a few).
void keep(std::optional<Token>& slot, const Token* tok);
/// True when `tok` is one of the keywords `words` (see Token::is_keyword).
[[nodiscard]] bool is_keyword_in(const Token* tok, std::span<const std::string_view> words);
/// `_`, which the compiler hands over as an identifier.
[[nodiscard]] bool is_underscore(const Token* tok);
/// A `:` that does not begin a `::`.
[[nodiscard]] bool at_single_colon(const ParseInput& in, std::size_t n = 0);
/// A `=` that is not the start of `==` or `=>`.
[[nodiscard]] bool at_single_eq(const ParseInput& in, std::size_t n = 0);
/// An invisible group holding just a lifetime (`$l:lifetime`), `n` trees ahead.
[[nodiscard]] bool at_lifetime_fragment(const ParseInput& in, std::size_t n = 0);
/// `'name`: consumes the joint `'` and the identifier, or a lifetime fragment.
[[nodiscard]] Status parse_lifetime(ParseInput& in);

// ---------------------------------------------------------------- paths

/// Type paths take `<...>` directly after a segment and `Fn(A) -> B` sugar;
/// module-style paths (attributes, macro names, `pub(in ...)`) take only
/// `::<...>`.
enum class PathStyle : unsigned char { Type, Mod };

/// `<args>` starting at the `<`.
[[nodiscard]] Status parse_generic_args(ParseInput& in);
/// A whole path, qualified paths (`<T as Tr>::A`) included for type style,
/// into `path`, a default one.
[[nodiscard]] Status parse_path_into(ParseInput& in, PathStyle style, Path& path);
/// What a path that is only checked tells the grammar around it.
struct PathShape {
  bool qualified = false;  // `<T as Tr>::` in front
  bool arguments = false;  // a segment with arguments
  /// Whether the path can name a macro (`m!(...)` in type position).
  [[nodiscard]] bool names_macro() const { return !qualified && !arguments; }
};
/// A path as parse_path_into reads it, checked but not kept: a type's,
/// a bound's or a const argument's, where only the tokens matter.
[[nodiscard]] Result<PathShape> skip_path(ParseInput& in, PathStyle style);
/// `$crate` (one identifier, as `macro_rules!` hands it over) may only
/// start a path: an error when the next token is one, at a place that is
/// not the start (after `::`, after `<T>::`, inside `use a::{...}`).
[[nodiscard]] Status not_dollar_crate(const ParseInput& in);

// ---------------------------------------------------------------- types

enum class AllowPlus : unsigned char { No, Yes };

/// A type, checked but not kept: its kind.
[[nodiscard]] Result<TypeKind> skip_type(ParseInput& in, AllowPlus plus);
/// A type, kept in `type`.
[[nodiscard]] Status parse_type_into(ParseInput& in, AllowPlus plus, Type& type);
/// The part of a type after a path already consumed: `!(...)` makes it a
/// macro, and `+ Bound` (where allowed) a bare trait object.
[[nodiscard]] Result<TypeKind> finish_path_type(ParseInput& in, AllowPlus plus, PathShape path);
/// `A + B + 'a`, possibly empty (as after `T:`); with AllowPlus::No, one bound.
[[nodiscard]] Status parse_bounds(ParseInput& in, AllowPlus plus);
/// `'a + 'b`, possibly empty.
[[nodiscard]] Status parse_lifetime_bounds(ParseInput& in);
/// `for<'a, 'b>` starting at `for`.
[[nodiscard]] Status parse_binder(ParseInput& in);
/// A const generic argument or default: literal, `-literal`, `{ block }` or
/// a path.
[[nodiscard]] Status parse_const_arg(ParseInput& in);

// ---------------------------------------------------------------- generics, attributes

/// Generic parameters, checked but not kept.
[[nodiscard]] Status skip_generics(ParseInput& in);
/// A where clause, checked but not kept (nothing when there is no `where`).
[[nodiscard]] Status skip_where_clause(ParseInput& in);
/// Outer attributes, appended to `attrs`.
[[nodiscard]] Status append_outer_attributes(ParseInput& in, Attributes& attrs);
/// Outer attributes, checked but not kept (a `fn` pointer's parameters).
[[nodiscard]] Status skip_outer_attributes(ParseInput& in);
/// Inner attributes, appended to `attrs` (the item's outer ones).
[[nodiscard]] Status append_inner_attributes(ParseInput& in, Attributes& attrs);

// ---------------------------------------------------------------- expressions

/// Consumes the trees of an expression up to (not including) the next
/// top-level `;`; fails with "expected expression" when there is none.
[[nodiscard]] Status skip_expression(ParseInput& in);

// ---------------------------------------------------------------- functions

/// True when the input starts a function signature: the qualifiers `const`,
/// `async`, `unsafe` and `extern "abi"` in that order, then `fn`.
[[nodiscard]] bool at_fn_start(const ParseInput& in);
/// Into `sig`, a default one (in the item that will hold it).
[[nodiscard]] Status parse_signature(ParseInput& in, Signature& sig);
/// At a body: a brace group, or an invisible group holding just one
/// (`$body:block`).
[[nodiscard]] bool at_block(const ParseInput& in);
/// The body brace group into `body`, with its inner attributes appended to
/// `attrs` (those of a `$body:block` fragment stay in it).
[[nodiscard]] Status parse_block(ParseInput& in, Attributes& attrs, Block& body);
/// After a signature: the body into `body` (its inner attributes appended
/// to `attrs`), or the `;` of a function without one. Whether there was a
/// body.
[[nodiscard]] Result<bool> parse_fn_body(ParseInput& in, Attributes& attrs, Block& body);
/// A parameter pattern, up to the top-level `:`, into `pat`.
[[nodiscard]] Status parse_param_pattern(ParseInput& in, Pattern& pat);

// ---------------------------------------------------------------- items

/// An `impl` block, after its outer attributes (in `attrs`), appended to
/// `items`: a raw item for the forms the tree does not model (see
/// docs/syntax.md).
[[nodiscard]] Status append_impl(ParseInput& in, Attributes& attrs, std::uint32_t item_start,
                                 std::vector<Item>& items);
/// True at `impl`, `unsafe impl`, `default impl` or `default unsafe impl`.
[[nodiscard]] bool at_impl_start(const ParseInput& in);
/// One item, appended to `items`.
[[nodiscard]] Status append_item(ParseInput& in, std::vector<Item>& items);
/// Items until the end of `in` (a module's or a fragment's content),
/// appended to `items`.
[[nodiscard]] Status append_items_to_end(ParseInput& in, std::vector<Item>& items);
/// Associated items until the end of `in`, appended to `members`.
[[nodiscard]] Status append_members_to_end(ParseInput& in, std::vector<ImplMember>& members);

}  // namespace tfwrap::parse_detail

namespace tfwrap::parse_detail {

// Item pieces shared by modules and `impl` blocks. Each starts at the item's
// keyword (after attributes and visibility) and ends after the item.

/// `const NAME<G>: Type = expr where ...;` (`NAME` may be `_`).
[[nodiscard]] Status parse_const_rest(ParseInput& in);
/// `type Name<G>: Bounds where ... = Type where ...;`
[[nodiscard]] Status parse_type_alias_rest(ParseInput& in);
/// True at an invisible group holding a visibility, possibly empty
/// (`$v:vis`), rather than an item.
[[nodiscard]] bool at_visibility_fragment(const ParseInput& in);
/// True at `path!` followed by a group (or by an identifier, for
/// `macro_rules! name`).
[[nodiscard]] bool at_macro_invocation(const ParseInput& in);
/// `path!(...);`, `path![...];`, `path!{...}`, `macro_rules! name {...}`.
[[nodiscard]] Status parse_macro_invocation(ParseInput& in);

/// A new empty node of `kind` at the end of `nodes`, to be filled in place
/// (out of line: the grammar adds nodes at a dozen places).
template <class Node>
[[gnu::noinline]] Node& add_node(std::vector<Node>& nodes, typename Node::Kind kind) {
  return nodes.emplace_back(kind);
}

/// True at an invisible group that is no visibility: items or associated
/// items forwarded whole (`$i:item`).
[[nodiscard]] inline bool at_forwarded(const ParseInput& in) {
  return in.at_group(Delimiter::None) && !at_visibility_fragment(in);
}

/// What stands before the keyword of an item or associated item.
struct ItemHead {
  Attributes attrs;
  /// Where the tokens after the attributes start (`OtherItem::rest`).
  std::uint32_t after_attrs = 0;
  Visibility vis;
};
[[nodiscard]] Status parse_item_head(ParseInput& in, ItemHead& head);
/// A visibility into `vis`, a default one.
[[nodiscard]] Status parse_visibility_into(ParseInput& in, Visibility& vis);

}  // namespace tfwrap::parse_detail

namespace tfwrap::parse_detail {

/// The value type of a Result, for TFW_TAKE (declared only).
template <class T>
T taken_type(const Result<T>&);

}  // namespace tfwrap::parse_detail

/// TFW_TRY for the small values the grammar passes on (a token pointer, a
/// flag, a kind): `var` is a copy, and the Result ends with the statement,
/// so that no call after it needs a cleanup for it (code size).
#define TFW_TAKE(var, expr)                                                   \
  decltype(::tfwrap::parse_detail::taken_type(expr)) var{};                   \
  if (auto var##_result_ = (expr); !var##_result_.ok()) {                     \
    return std::move(var##_result_).failure();                                \
  } else /* NOLINT */                                                         \
    var = *var##_result_
