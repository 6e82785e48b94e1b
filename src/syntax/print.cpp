// Printing the tree back to tokens, in the order the parser read them. Nodes
// keep every token they consumed, so each printer is straight-line code over
// the node's fields in source order.
#include "syntax/print.hpp"


namespace tfwrap {

namespace {

// Callers pair this with print_inner: the outer attributes go before the item and the inner ones
// inside its braces. The two filters split one list by style, so each half keeps the order it has
// in `attrs`.
void print_outer(TokenBuilder& out, const Attributes& attrs) {
  for (const Attribute& a : attrs) {
    if (a.style == AttrStyle::Outer) print(out, a);
  }
}

void print_inner(TokenBuilder& out, const Attributes& attrs) {
  for (const Attribute& a : attrs) {
    if (a.style == AttrStyle::Inner) print(out, a);
  }
}

void print_opt(TokenBuilder& out, const std::optional<Token>& tok) {
  if (tok) out.token(*tok);
}

void print(TokenBuilder& out, const Pattern& pat) {
  // A pattern with `group` set is printed from `tokens` as one run. This test has to come before
  // the switch, because `kind` may name a case that prints from the separate fields instead.
  if (pat.group) {
    out.append(pat.tokens);
    return;
  }
  switch (pat.kind) {
    case Pattern::Kind::Ident:
      print_opt(out, pat.ref_kw);
      print_opt(out, pat.mut_kw);
      out.token(pat.ident);
      out.append(pat.subpattern);
      return;
    case Pattern::Kind::Wild:
      // The wildcard has no field of its own: its single token is kept in `ident`.
      out.token(pat.ident);
      return;
    case Pattern::Kind::Other:
      out.append(pat.tokens);
      return;
  }
}

// For `&'a mut self` the fields give `&`, `'a`, `mut`, `self`, and the colon and type are absent.
// For `self: Box<Self>` only `self`, the colon and the type are printed.
void print(TokenBuilder& out, const Receiver& r) {
  print(out, r.attrs);
  print_opt(out, r.ampersand);
  out.append(r.lifetime);
  print_opt(out, r.mut_kw);
  out.token(r.self_kw);
  print_opt(out, r.colon);
  if (r.ty) print(out, *r.ty);
}

void print(TokenBuilder& out, const TypedParam& p) {
  print(out, p.attrs);
  print(out, p.pat);
  out.token(p.colon);
  print(out, p.ty);
}

}  // namespace

// ---------------------------------------------------------------- attributes

void print(TokenBuilder& out, const Attribute& attr) {
  out.token(attr.pound);
  print_opt(out, attr.bang);
  out.append(attr.brackets);
}

void print(TokenBuilder& out, const Attributes& attrs) {
  for (const Attribute& a : attrs) print(out, a);
}

// Turns `#![x]` into `#[x]` by leaving out `bang`. The `#` is changed on a copy, so the node still
// prints in its own style elsewhere.
void print_as_outer(TokenBuilder& out, const Attribute& attr) {
  // An inner attribute's `#` is joint with its `!`; before a group it is alone.
  Token pound = attr.pound;
  pound.spacing = Spacing::Alone;
  out.token(pound);
  out.append(attr.brackets);
}

// ---------------------------------------------------------------- paths, types

void print(TokenBuilder& out, const Path& path) { out.append(path.tokens); }

void print(TokenBuilder& out, const Type& ty) { out.append(ty.tokens); }

void print(TokenBuilder& out, const Visibility& vis) { out.append(vis.tokens); }

// ---------------------------------------------------------------- generics

void print(TokenBuilder& out, const LifetimeParam& p) {
  print(out, p.attrs);
  out.append(p.lifetime);
  out.append(p.bounds);
}

void print(TokenBuilder& out, const TypeParam& p, ParamDefault defaults) {
  print(out, p.attrs);
  out.token(p.name);
  out.append(p.bounds);
  // `default_value` carries its own `=`, so skipping this one field is enough: `T: Bound = u8`
  // becomes `T: Bound` under Drop.
  if (defaults == ParamDefault::Keep) out.append(p.default_value);
}

void print(TokenBuilder& out, const ConstParam& p, ParamDefault defaults) {
  print(out, p.attrs);
  out.token(p.const_kw).token(p.name).token(p.colon);
  print(out, p.ty);
  if (defaults == ParamDefault::Keep) out.append(p.default_value);
}

// Lifetimes have no default, so `defaults` is not passed on for them. The comma is left to the
// caller, since whether one follows depends on the list being printed.
void print(TokenBuilder& out, const GenericParam& param, ParamDefault defaults) {
  switch (param.kind()) {
    case GenericParam::Kind::Lifetime: print(out, *param.as_lifetime()); break;
    case GenericParam::Kind::Type: print(out, *param.as_type(), defaults); break;
    case GenericParam::Kind::Const: print(out, *param.as_const(), defaults); break;
  }
}

void print_name(TokenBuilder& out, const GenericParam& param) {
  switch (param.kind()) {
    // A lifetime is held as a run of tokens, not a single one, hence `append` here and `token` for
    // the other two.
    case GenericParam::Kind::Lifetime: out.append(param.as_lifetime()->lifetime); break;
    case GenericParam::Kind::Type: out.token(param.as_type()->name); break;
    case GenericParam::Kind::Const: out.token(param.as_const()->name); break;
  }
}

void print_params(TokenBuilder& out, const Generics& generics) {
  // The opening `<` decides whether there is a list at all: without it nothing is printed, while
  // an empty `<>` still prints both brackets.
  if (!generics.lt) return;
  out.token(*generics.lt);
  for (const GenericParam& p : generics.params) {
    print(out, p, ParamDefault::Keep);
    // Each parameter owns the comma after it, so `<T, U>` prints one after `T` only and `<T, U,>`
    // prints both.
    print_opt(out, p.comma);
  }
  print_opt(out, generics.gt);
}

void print(TokenBuilder& out, const WhereClause& where) { out.append(where.tokens); }

// Kept apart from print_params although both read the same Generics: the where clause comes later
// in the source, after a function's return type or an impl's self type.
void print_where(TokenBuilder& out, const Generics& generics) {
  if (generics.where_clause) print(out, *generics.where_clause);
}

// ---------------------------------------------------------------- functions

void print(TokenBuilder& out, const FnParam& param) {
  // A null receiver means the parameter is a typed one, and as_typed() is then dereferenced
  // without a check, so a parameter must hold one of the two.
  if (const Receiver* r = param.as_receiver()) {
    print(out, *r);
  } else {
    print(out, *param.as_typed());
  }
}

void print(TokenBuilder& out, const ReturnType& ret) { out.append(ret.tokens); }

void print(TokenBuilder& out, const Signature& sig) {
  print_opt(out, sig.const_kw);
  print_opt(out, sig.async_kw);
  print_opt(out, sig.unsafe_kw);
  if (sig.abi) {
    out.token(sig.abi->extern_kw);
    // The ABI name is optional: `extern fn` has the keyword alone, `extern "C" fn` has both.
    print_opt(out, sig.abi->name);
  }
  out.token(sig.fn_kw).token(sig.name);
  print_params(out, sig.generics);
  out.group_like(sig.parens, [&] {
    for (const FnParam& p : sig.params) {
      print(out, p);
      print_opt(out, p.comma);
    }
    // Rust allows `...` only at the end of the list, so it follows the loop, with its own optional
    // comma.
    if (sig.variadic) {
      out.append(sig.variadic->tokens);
      print_opt(out, sig.variadic->comma);
    }
  });
  if (sig.output) print(out, *sig.output);
  print_where(out, sig.generics);
}

void print(TokenBuilder& out, const Block& body) {
  if (!body.inner_attrs_moved) {
    // The one tree it came as, origin included: the compiler gets back its
    // own group (a fragment inside keeps its meaning), fetched or not.
    if (!body.tree.empty()) out.tree(body.tree.flat().data());
    return;
  }
  // `stmts` starts after the moved attributes, so this branch prints the body without them; a
  // caller that needs them goes through print_body.
  out.group_like(body.brace, [&] { out.append(body.stmts); });
}

namespace {

// A function's body, with the inner attributes among `attrs` (the rest are
// outer) back at the top of its braces.
void print_body(TokenBuilder& out, const Block& body, const Attributes& attrs) {
  // In this branch `attrs` is not read, and print_outer skips inner attributes too. An inner
  // attribute placed in a function's `attrs` is therefore printed only if `inner_attrs_moved` is
  // set on its body.
  if (!body.inner_attrs_moved) {
    print(out, body);
    return;
  }
  out.group_like(body.brace, [&] {
    for (const Attribute& a : attrs) {
      if (a.style == AttrStyle::Inner) print(out, a);
    }
    out.append(body.stmts);
  });
}

}  // namespace

// With the flag set, `#[a] fn f() { #![b] x }` has both attributes in `attrs`: print_outer writes
// `#[a]`, then print_body writes `#![b]` after the opening brace, ahead of `x`.
void print(TokenBuilder& out, const FnItem& fn) {
  print_outer(out, fn.attrs);
  print(out, fn.vis);
  print(out, fn.sig);
  print_body(out, fn.body, fn.attrs);
}

// ---------------------------------------------------------------- impl blocks

void print(TokenBuilder& out, const ImplFn& fn) {
  print_outer(out, fn.attrs);
  print(out, fn.vis);
  // `default` stands between the visibility and the signature, whose own first tokens are `const`,
  // `async` and `unsafe`.
  print_opt(out, fn.default_kw);
  print(out, fn.sig);
  print_body(out, fn.body, fn.attrs);
}

void print(TokenBuilder& out, const ImplMember& member) {
  switch (member.kind()) {
    case ImplMember::Kind::Fn: print(out, *member.as_fn()); break;
    case ImplMember::Kind::Other:
      // No style filter here: all the attributes go in front of `rest`, which is printed as one
      // run with no place inside it to put inner ones.
      print(out, member.as_other()->attrs);
      out.append(member.as_other()->rest);
      break;
    case ImplMember::Kind::Raw: out.append(member.as_raw()->tokens); break;
  }
}

void print(TokenBuilder& out, const ImplItem& impl) {
  print_outer(out, impl.attrs);
  print_opt(out, impl.default_kw);
  print_opt(out, impl.unsafe_kw);
  out.token(impl.impl_kw);
  print_params(out, impl.generics);
  // Absent for an inherent impl such as `impl T { }`. For `impl !Send for T` it supplies `!`, the
  // path and `for`, ahead of the self type.
  if (impl.trait_part) {
    print_opt(out, impl.trait_part->bang);
    print(out, impl.trait_part->path);
    out.token(impl.trait_part->for_kw);
  }
  print(out, impl.self_ty);
  print_where(out, impl.generics);
  out.group_like(impl.brace, [&] {
    // Rust accepts inner attributes only at the start of the braces, so they must precede the
    // members.
    print_inner(out, impl.attrs);
    for (const ImplMember& m : impl.items) print(out, m);
  });
}

// ---------------------------------------------------------------- items

void print_mod_head(TokenBuilder& out, const ModItem& mod) {
  print_outer(out, mod.attrs);
  print(out, mod.vis);
  print_opt(out, mod.unsafe_kw);
  out.token(mod.mod_kw).token(mod.name);
}

void print_mod_inner_attrs(TokenBuilder& out, const ModItem& mod) {
  print_inner(out, mod.attrs);
}

void print(TokenBuilder& out, const ModItem& mod) {
  print_mod_head(out, mod);
  // `mod a;` ends here, and any inner attributes in `attrs` are not printed, as there are no
  // braces to hold them.
  if (mod.semi) {
    out.token(*mod.semi);
    return;
  }
  // With neither a `;` nor braces, only the head is printed.
  if (!mod.brace) return;
  out.group_like(*mod.brace, [&] {
    print_mod_inner_attrs(out, mod);
    // Nested modules recurse through print(Item), so the call depth follows the module nesting.
    for (const Item& item : mod.items) print(out, item);
  });
}

void print(TokenBuilder& out, const OtherItem& item) {
  print(out, item.attrs);
  out.append(item.rest);
}

void print(TokenBuilder& out, const Item& item) {
  switch (item.kind()) {
    case Item::Kind::Fn: print(out, *item.as_fn()); break;
    case Item::Kind::Impl: print(out, *item.as_impl()); break;
    case Item::Kind::Mod: print(out, *item.as_mod()); break;
    case Item::Kind::Other: print(out, *item.as_other()); break;
    case Item::Kind::Raw: out.append(item.as_raw()->tokens); break;
  }
}

void print(TokenBuilder& out, const File& file) {
  // A file has no braces, so its attributes are printed unfiltered, each in its own style, and
  // before the items because `#![...]` must open the file.
  print(out, file.attrs);
  for (const Item& item : file.items) print(out, item);
}

}  // namespace tfwrap
