// The item grammar: modules, the other item kinds and the parser's entry
// points. Attributes, functions and impl blocks are in parse_fn_impl.cpp.
#include "syntax/parse_internal.hpp"

// ==========================================================================
// Items and the parser's entry points:
//   item = attrs vis (fn | impl | mod | const | static | struct | enum | union | trait
//          | type | use | extern crate | extern block | macro invocation)
// Items the macros never rewrite are delimited exactly and kept as written
// (OtherItem); forms the tree has no kind for become raw items (see
// docs/syntax.md).

namespace tfwrap {

using namespace parse_detail;

namespace {

// The item's keyword, its name and its generics.
Status parse_named_head(ParseInput& in) {
  in.bump();
  TFW_CHECK(in.expect_ident());
  return skip_generics(in);
}

// `: Bounds`, when present (supertraits, an associated type's bounds).
Status parse_colon_bounds(ParseInput& in) {
  if (!at_single_colon(in)) return ok_status();
  in.bump();
  return parse_bounds(in, AllowPlus::Yes);
}

// `= expr` of a const or static, when present: the expression runs to the
// `;`. Whether there was one.
Result<bool> eat_value(ParseInput& in) {
  if (!at_single_eq(in)) return false;
  in.bump();
  TFW_CHECK(skip_expression(in));
  return true;
}

// `static mut NAME: Type = expr;`
Status parse_static_rest(ParseInput& in) {
  in.bump();
  in.eat_keyword("mut");
  TFW_CHECK(in.expect_ident());
  TFW_CHECK(in.expect_punct(':'));
  TFW_CHECK(skip_type(in, AllowPlus::Yes));
  TFW_CHECK(eat_value(in));
  return status_of(in.expect_punct(';'));
}

// `struct S<G> where ...;`, `struct S<G>(...) where ...;`, `struct S<G> where ... {...}`
Status parse_struct_rest(ParseInput& in) {
  TFW_CHECK(parse_named_head(in));
  // A tuple struct's fields come before its where clause: after a where
  // clause they are refused, though the error still names them.
  const bool where_first = in.at_keyword("where");
  TFW_CHECK(skip_where_clause(in));
  auto look = in.lookahead();
  if (look.punct(";") || look.group(Delimiter::Brace)) {
    in.bump();
    return ok_status();
  }
  if (look.group(Delimiter::Parenthesis) && !where_first) {
    in.bump();
    TFW_CHECK(skip_where_clause(in));
    return status_of(in.expect_punct(';'));
  }
  return look.fail();
}

// `enum E<G> where ... {...}` and `union U<G> where ... {...}`
Status parse_braced_rest(ParseInput& in) {
  TFW_CHECK(parse_named_head(in));
  TFW_CHECK(skip_where_clause(in));
  return status_of(in.expect_group(Delimiter::Brace));
}

bool at_trait_start(const ParseInput& in) {
  static constexpr std::string_view kQualifiers[] = {"const", "unsafe", "auto"};
  return in.at_keyword("trait", after_qualifiers(in, kQualifiers));
}

// `const unsafe auto trait T<G>: Bounds where ... {...}` or the alias
// `trait T<G> = Bounds where ...;`. Reports which of the two it was.
Result<OtherKind> parse_trait_rest(ParseInput& in) {
  in.eat_keyword("const");
  in.eat_keyword("unsafe");
  in.eat_keyword("auto");
  TFW_CHECK(parse_named_head(in));
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(parse_bounds(in, AllowPlus::Yes));
    TFW_CHECK(skip_where_clause(in));
    TFW_CHECK(in.expect_punct(';'));
    return OtherKind::TraitAlias;
  }
  TFW_CHECK(parse_colon_bounds(in));
  TFW_CHECK(skip_where_clause(in));
  TFW_CHECK(in.expect_group(Delimiter::Brace));
  return OtherKind::Trait;
}

// use tree: `::`? (ident `::`)* (ident (`as` name)? | `*` | `{` trees `}`)
// `$crate` only as the very first identifier of the item's tree.
Status parse_use_tree(ParseInput& in, bool at_start = true) {
  TFW_CHECK(in.check_depth());
  if (in.eat_puncts("::")) at_start = false;
  for (;;) {
    if (in.eat_punct('*')) return ok_status();
    if (const Token* t = in.peek(); t && t->is_group(Delimiter::Brace)) {
      ParseInput trees = in.nested(in.bump());
      while (!trees.at_end()) {
        TFW_CHECK(parse_use_tree(trees, false));
        if (!trees.eat_punct(',')) break;
      }
      return trees.expect_end();
    }
    if (!at_start) TFW_CHECK(not_dollar_crate(in));
    TFW_CHECK(in.expect_ident());
    if (in.eat_puncts("::")) {
      at_start = false;
      continue;
    }
    if (in.eat_keyword("as")) TFW_CHECK(in.expect_ident());
    return ok_status();
  }
}

// `use tree;`
Status parse_use_rest(ParseInput& in) {
  in.bump();
  TFW_CHECK(parse_use_tree(in));
  return status_of(in.expect_punct(';'));
}

// `extern crate name as alias;`
Status parse_extern_crate_rest(ParseInput& in) {
  in.bump();
  in.bump();
  TFW_CHECK(in.expect_ident());
  if (in.eat_keyword("as")) TFW_CHECK(in.expect_ident());
  return status_of(in.expect_punct(';'));
}

bool at_foreign_mod(const ParseInput& in) {
  std::size_t n = in.at_keyword("unsafe") ? 1 : 0;
  if (!in.at_keyword("extern", n)) return false;
  ++n;
  if (const Token* abi = in.peek(n); abi && abi->is_literal()) ++n;
  return in.at_group(Delimiter::Brace, n);
}

// `unsafe extern "abi" { ... }`
Status parse_foreign_mod_rest(ParseInput& in) {
  in.eat_keyword("unsafe");
  in.bump();
  if (const Token* abi = in.peek(); abi && abi->is_literal()) TFW_CHECK(in.expect_string_literal());
  return status_of(in.expect_group(Delimiter::Brace));
}

// `macro name(...) {...}` / `macro name {...}` (declarative macros 2.0).
bool at_macro_2_0(const ParseInput& in) { return in.at_keyword("macro") && in.at_ident(1); }

Status parse_macro_2_0_rest(ParseInput& in) {
  in.bump();
  in.bump();
  if (in.at_group(Delimiter::Parenthesis)) in.bump();
  return status_of(in.expect_group(Delimiter::Brace));
}

// Into `m`, which holds the module's outer attributes and visibility.
[[gnu::noinline]] Status parse_mod_rest(ParseInput& in, ModItem& m) {
  keep(m.unsafe_kw, in.eat_keyword("unsafe"));
  TFW_CHECK(in.expect_keyword("mod", m.mod_kw));
  TFW_CHECK(in.expect_ident(m.name));
  auto look = in.lookahead();
  if (look.punct(";")) {
    keep(m.semi, in.bump());
    return ok_status();
  }
  if (!look.group(Delimiter::Brace)) return look.fail();
  const Token* brace = in.bump();
  keep(m.brace, brace);
  ParseInput body = in.nested(brace);
  TFW_CHECK(append_inner_attributes(body, m.attrs));
  return append_items_to_end(body, m.items);
}

bool at_mod_start(const ParseInput& in) {
  return in.at_keyword("mod") || (in.at_keyword("unsafe") && in.at_keyword("mod", 1));
}

// `kind`, once the item's rest is `parsed`.
Result<OtherKind> parsed_as(OtherKind kind, Status parsed) {
  if (!parsed.ok()) return std::move(parsed).failure();
  return kind;
}

// Everything after the attributes and visibility of a non-rewritable item,
// peeked with `look` (which names them all when none fits). `const` comes
// after `trait` (`const trait`); `const fn` and `const impl` were tried before.
// Out of line, with the rests it calls once: the items the macros rewrite
// are functions, and this keeps the others' code out of their path.
[[gnu::noinline]] Result<OtherKind> parse_other_rest(ParseInput& in, Lookahead& look) {
  if (look.keyword("struct")) return parsed_as(OtherKind::Struct, parse_struct_rest(in));
  if (look.keyword("enum")) return parsed_as(OtherKind::Enum, parse_braced_rest(in));
  if (look.check(in.at_keyword("union") && in.at_ident(1), "`union`")) {
    return parsed_as(OtherKind::Union, parse_braced_rest(in));
  }
  if (look.check(at_trait_start(in), "`trait`")) return parse_trait_rest(in);
  if (look.keyword("type")) return parsed_as(OtherKind::TypeAlias, parse_type_alias_rest(in));
  if (look.keyword("const")) return parsed_as(OtherKind::Const, parse_const_rest(in));
  if (look.keyword("static")) return parsed_as(OtherKind::Static, parse_static_rest(in));
  if (look.keyword("use")) return parsed_as(OtherKind::Use, parse_use_rest(in));
  if (look.check(in.at_keyword("extern") && in.at_keyword("crate", 1), "`extern`")) {
    return parsed_as(OtherKind::ExternCrate, parse_extern_crate_rest(in));
  }
  if (look.check(at_foreign_mod(in), "`extern`")) {
    return parsed_as(OtherKind::ForeignMod, parse_foreign_mod_rest(in));
  }
  if (look.check(at_macro_invocation(in), "macro invocation")) {
    return parsed_as(OtherKind::Macro, parse_macro_invocation(in));
  }
  return look.fail();
}

}  // namespace

namespace parse_detail {

Status parse_const_rest(ParseInput& in) {
  in.bump();
  if (is_underscore(in.peek())) {
    in.bump();
  } else {
    TFW_CHECK(in.expect_ident());
  }
  TFW_CHECK(skip_generics(in));
  TFW_CHECK(in.expect_punct(':'));
  TFW_CHECK(skip_type(in, AllowPlus::Yes));
  // A value's expression takes in a trailing where clause.
  TFW_TAKE(has_value, eat_value(in));
  if (!has_value) TFW_CHECK(skip_where_clause(in));
  return status_of(in.expect_punct(';'));
}

Status parse_type_alias_rest(ParseInput& in) {
  TFW_CHECK(parse_named_head(in));
  TFW_CHECK(parse_colon_bounds(in));
  TFW_CHECK(skip_where_clause(in));
  if (at_single_eq(in)) {
    in.bump();
    TFW_CHECK(skip_type(in, AllowPlus::Yes));
    TFW_CHECK(skip_where_clause(in));
  }
  return status_of(in.expect_punct(';'));
}

bool at_macro_invocation(const ParseInput& in) {
  std::size_t n = 0;
  if (in.at_puncts("::")) n += 2;
  for (;;) {
    if (!in.at_ident(n)) return false;
    ++n;
    if (!in.at_puncts("::", n)) break;
    n += 2;
  }
  if (!in.at_punct('!', n)) return false;
  const Token* after = in.peek(n + 1);
  return after && ((after->is_group() && after->delimiter != Delimiter::None) ||
                   (after->is_ident() && in.at_keyword("macro_rules", n - 1)));
}

Status parse_macro_invocation(ParseInput& in) {
  Path path;
  TFW_CHECK(parse_path_into(in, PathStyle::Mod, path));
  TFW_CHECK(in.expect_punct('!'));
  const bool macro_rules = path.segments.size() == 1 && !path.leading_colon &&
                           path.segments[0].ident.is_keyword("macro_rules");
  if (macro_rules) TFW_CHECK(in.expect_ident());
  auto look = in.lookahead();
  if (look.group(Delimiter::Parenthesis) || look.group(Delimiter::Bracket)) {
    in.bump();
    return status_of(in.expect_punct(';'));
  }
  if (!look.group(Delimiter::Brace)) return look.fail();
  in.bump();
  return ok_status();
}

bool at_visibility_fragment(const ParseInput& in) {
  if (!in.at_group(Delimiter::None)) return false;
  // Only by its shape, so that looking ahead costs no parse: empty, `pub`,
  // `pub(...)`, or a fragment forwarded again. parse_visibility checks the rest.
  ParseInput inner = in.nested(in.peek());
  while (inner.at_group(Delimiter::None) && !inner.peek(1)) inner = inner.nested(inner.peek());
  if (inner.at_end()) return true;
  if (!inner.at_keyword("pub")) return false;
  const std::size_t after = inner.at_group(Delimiter::Parenthesis, 1) ? 2 : 1;
  return inner.peek(after) == nullptr;
}

}  // namespace parse_detail

Status parse_detail::parse_visibility_into(ParseInput& in, Visibility& vis) {
  const std::uint32_t start = in.position();
  if (at_visibility_fragment(in)) {
    ParseInput inner = in.nested(in.bump());
    TFW_CHECK(inner.check_depth());
    Visibility inside;
    TFW_CHECK(parse_visibility_into(inner, inside));
    TFW_CHECK(inner.expect_end());
    vis.kind = inside.kind;
    vis.tokens = in.since(start);
    return ok_status();
  }
  if (!in.eat_keyword("pub")) return ok_status();
  vis.kind = Visibility::Kind::Public;
  if (const Token* group = in.peek(); group && group->is_group(Delimiter::Parenthesis)) {
    ParseInput inner = in.nested(group);
    const bool keyword = (inner.at_keyword("crate") || inner.at_keyword("self") ||
                          inner.at_keyword("super")) &&
                         inner.peek(1) == nullptr;
    if (keyword) {
      in.bump();
      vis.kind = Visibility::Kind::Restricted;
    } else if (inner.eat_keyword("in")) {
      TFW_CHECK(skip_path(inner, PathStyle::Mod));
      TFW_CHECK(inner.expect_end());
      in.bump();
      vis.kind = Visibility::Kind::Restricted;
    }
  }
  vis.tokens = in.since(start);
  return ok_status();
}

Result<Visibility> parse_visibility(ParseInput& in) {
  Visibility vis;
  TFW_CHECK(parse_visibility_into(in, vis));
  return vis;
}

Status parse_detail::parse_item_head(ParseInput& in, ItemHead& head) {
  TFW_CHECK(append_outer_attributes(in, head.attrs));
  head.after_attrs = in.position();
  return parse_visibility_into(in, head.vis);
}

namespace {

// An item forwarded whole (`$i:item`, at_forwarded): the group, its
// content parsed into the fragment.
[[gnu::noinline]] Status append_forwarded_item(ParseInput& in, std::vector<Item>& items) {
  const std::uint32_t start = in.position();
  RawItem& raw = *add_node(items, Item::Kind::Raw).as_raw();
  ParseInput inner = in.nested(in.bump());
  TFW_CHECK(append_items_to_end(inner, raw.fragment));
  raw.tokens = in.since(start);
  return ok_status();
}

}  // namespace

Status parse_detail::append_item(ParseInput& in, std::vector<Item>& items) {
  TFW_CHECK(in.check_depth());
  const std::uint32_t start = in.position();
  // An item handed over inside an invisible group (from a macro's `$i:item`).
  if (at_forwarded(in)) return append_forwarded_item(in, items);
  ItemHead head;
  TFW_CHECK(parse_item_head(in, head));
  // The peeks are in the order the error lists them; the forms they tell
  // apart are disjoint but for `const`, which parse_other_rest tries last.
  // Each item is built in its place in the list, which an error discards.
  auto look = in.lookahead();
  if (look.check(at_fn_start(in), "`fn`")) {
    FnItem& fn = *add_node(items, Item::Kind::Fn).as_fn();
    fn.attrs = std::move(head.attrs);
    fn.vis = std::move(head.vis);
    TFW_CHECK(parse_signature(in, fn.sig));
    TFW_TAKE(has_body, parse_fn_body(in, fn.attrs, fn.body));
    // A free function without a body has no structured kind.
    if (!has_body) items.back() = Item{RawItem{.tokens = in.since(start), .fragment = {}}};
    return ok_status();
  }
  if (look.check(at_impl_start(in), "`impl`")) {
    if (head.vis.kind != Visibility::Kind::Inherited) {
      return fail_at(head.vis.tokens.flat().front().span,
                     "visibility is not permitted on an `impl`");
    }
    return append_impl(in, head.attrs, start, items);
  }
  if (look.check(at_mod_start(in), "`mod`")) {
    ModItem& m = *add_node(items, Item::Kind::Mod).as_mod();
    m.attrs = std::move(head.attrs);
    m.vis = std::move(head.vis);
    return parse_mod_rest(in, m);
  }
  // A nightly form, left out of the list of what was expected.
  if (at_macro_2_0(in)) {
    TFW_CHECK(parse_macro_2_0_rest(in));
    add_node(items, Item::Kind::Raw).as_raw()->tokens = in.since(start);
    return ok_status();
  }
  TFW_TAKE(kind, parse_other_rest(in, look));
  OtherItem& other = *add_node(items, Item::Kind::Other).as_other();
  other.kind = kind;
  other.attrs = std::move(head.attrs);
  other.rest = in.since(head.after_attrs);
  return ok_status();
}

Status parse_detail::append_items_to_end(ParseInput& in, std::vector<Item>& items) {
  while (!in.at_end()) TFW_CHECK(append_item(in, items));
  return ok_status();
}

Result<Item> parse_item_at(ParseInput& in) {
  std::vector<Item> items;
  TFW_CHECK(append_item(in, items));
  return std::move(items.front());
}

Result<Item> parse_item(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  std::vector<Item> items;
  TFW_CHECK(append_item(in, items));
  TFW_CHECK(in.expect_end());
  return std::move(items.front());
}

Result<ModItem> parse_mod_item(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  ModItem m;
  TFW_CHECK(append_outer_attributes(in, m.attrs));
  TFW_CHECK(parse_visibility_into(in, m.vis));
  const std::uint32_t keyword = in.position();
  in.eat_keyword("unsafe");
  if (!in.at_keyword("mod")) return in.fail_expected("`mod`");
  in.reset(keyword);
  TFW_CHECK(parse_mod_rest(in, m));
  TFW_CHECK(in.expect_end());
  return m;
}

Result<File> parse_file(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  File file;
  TFW_CHECK(append_inner_attributes(in, file.attrs));
  TFW_CHECK(append_items_to_end(in, file.items));
  return file;
}

Result<std::vector<ImplMember>> parse_impl_members(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  std::vector<ImplMember> members;
  TFW_CHECK(append_members_to_end(in, members));
  return members;
}

Result<Token> parse_string_literal_only(const TokenStream& tokens, SpanId scope) {
  ParseInput in(tokens, scope);
  TFW_TAKE(lit, in.expect_string_or_fragment());
  TFW_CHECK(in.expect_end());
  return lit;
}

}  // namespace tfwrap
