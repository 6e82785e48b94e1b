#include "dispatch/entry_points.hpp"

#include <string>

#include "rewrite/markers.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/name_list.hpp"
#include "syntax/print.hpp"
#include "syntax/walk.hpp"

namespace tfwrap {

namespace {

bool matches(const Token& t, std::span<const std::string_view> names, Match match) {
  const bool listed = contains_name(names, t.text);
  const bool keyword = !t.raw && listed;
  switch (match) {
    case Match::Name: return listed;
    case Match::Keyword: return keyword;
    case Match::NotKeyword: break;
  }
  return !keyword;
}

/// The tokens two versions of one function must share: the qualifiers, the
/// generics with the where clause, each parameter's type and the return
/// type; names of parameters left out.
TokenStream shape_of(const TokenBuilder& scratch, const Signature& sig) {
  TokenBuilder out = scratch.fresh();
  if (sig.unsafe_kw) out.token(*sig.unsafe_kw);
  out.token(sig.fn_kw);
  print_params(out, sig.generics);
  out.group_like(sig.parens, [&] {
    for (const FnParam& p : sig.params) {
      if (const TypedParam* typed = p.as_typed()) print(out, typed->ty);
      out.punct(",", sig.parens.close_span);
    }
  });
  if (sig.output) print(out, *sig.output);
  print_where(out, sig.generics);
  return std::move(out).finish();
}

bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Ident: return a.text == b.text && a.raw == b.raw;
    case TokenKind::Punct: return a.punct == b.punct;
    case TokenKind::Literal: return a.text == b.text;
    // Sizes may differ: a difference inside is reported where it is.
    case TokenKind::Group: return a.delimiter == b.delimiter;
  }
  return false;
}

/// The tokens of `stream` at every depth, lazy groups' content where they
/// stand: a group as its head, then its content, then its closing
/// character as a punctuation token (which no punctuation token is).
std::vector<Token> tokens_of(const TokenStream& stream) {
  struct Collect {
    std::vector<Token> tokens;
    void open(const Token& head) { tokens.push_back(head); }
    void token(const Token& t) { tokens.push_back(t); }
    void close(const Token& head) {
      Token end;
      end.punct = close_char(head.delimiter);
      end.span = head.close_span;
      token(end);
    }
  };
  Collect collect;
  walk(stream, collect);
  return std::move(collect.tokens);
}

/// Where `b` first differs from `a`, or nothing when they agree.
std::optional<SpanId> first_difference(const TokenStream& a, const TokenStream& b,
                                       SpanId fallback) {
  const std::vector<Token> fa = tokens_of(a);
  const std::vector<Token> fb = tokens_of(b);
  const std::size_t common = fa.size() < fb.size() ? fa.size() : fb.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (!same_token(fa[i], fb[i])) return fb[i].span;
  }
  if (fa.size() == fb.size()) return std::nullopt;
  return fb.size() > common ? fb[common].span : fallback;
}

/// The `#[cfg(...)]` attributes among `attrs`, printed.
TokenStream cfgs_of(const TokenBuilder& scratch, const Attributes& attrs) {
  TokenBuilder out = scratch.fresh();
  for (const Attribute& attr : attrs) {
    if (attr.form == AttrForm::List && is_path_eq(attr.path, "cfg")) print(out, attr);
  }
  return std::move(out).finish();
}

/// A function the rewrite of every copy accepts and an entry point can
/// stand for.
bool eligible(const FnItem& fn, std::span<const std::string_view> defined,
              const TokenBuilder& scratch) {
  const Signature& sig = fn.sig;
  if (is_private(fn.vis) || sig.const_kw || sig.async_kw || sig.abi || sig.variadic) return false;
  for (const Attribute& attr : fn.attrs) {
    if (attr.style == AttrStyle::Outer && is_path_eq(attr.path, "test")) return false;
  }
  for (const FnParam& p : sig.params) {
    const TypedParam* typed = p.as_typed();
    if (!typed || !typed->attrs.empty() || typed->pat.kind == Pattern::Kind::Other) return false;
  }
  // Each copy returns a type of its own.
  static constexpr std::string_view impl[] = {"impl"};
  if (sig.output && find_ident(sig.output->ty.tokens, impl, Match::Keyword)) return false;
  // Each copy defines its own.
  return !find_ident(shape_of(scratch, sig), defined, Match::Name);
}

/// The lifetimes of a table function bind late: none has bounds, none is
/// left out of the parameter types, and nothing else is generic.
bool fits_a_pointer(const FnItem& fn, std::span<const std::string_view> reserved,
                    const TokenBuilder& scratch) {
  const Signature& sig = fn.sig;
  if (sig.unsafe_kw || sig.generics.where_clause) return false;
  for (const GenericParam& g : sig.generics.params) {
    const LifetimeParam* l = g.as_lifetime();
    if (!l || !l->bounds.empty()) return false;
    bool named = false;
    for (const FnParam& p : sig.params) {
      named = named || find_ident(p.as_typed()->ty.tokens, {&l->name.text, 1}, Match::Name);
    }
    if (!named) return false;
  }
  return !find_ident(shape_of(scratch, sig), reserved, Match::Name);
}

/// The name an item other than a function or module defines: the
/// identifier after its keyword (`struct S`, `static mut X`), if any.
std::optional<std::string_view> other_item_name(const OtherItem& item) {
  switch (item.kind) {
    case OtherKind::Enum: case OtherKind::Struct: case OtherKind::Union: case OtherKind::Trait:
    case OtherKind::TraitAlias: case OtherKind::TypeAlias: case OtherKind::Const:
    case OtherKind::Static: break;
    default: return std::nullopt;
  }
  // The keywords that name what follows them.
  static constexpr std::string_view naming[] = {"struct", "enum",  "union", "trait",
                                                "type",   "const", "static"};
  const auto flat = item.rest.flat();
  bool after_keyword = false;
  for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
    const Token& t = *it;
    if (!t.is_ident()) continue;
    if (after_keyword) {
      if (t.is_keyword("mut")) continue;
      if (t.is_keyword("_")) return std::nullopt;
      return t.text;
    }
    after_keyword = matches(t, naming, Match::Keyword);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SpanId> find_ident(const TokenStream& tokens, std::span<const std::string_view> names,
                                 Match match) {
  struct Finder {
    std::span<const std::string_view> names;
    Match match;
    std::optional<SpanId> at;
    WalkStep token(const Token& t) {
      if (!t.is_ident() || !matches(t, names, match)) return WalkStep::Continue;
      at = t.span;
      return WalkStep::Stop;
    }
  };
  Finder finder{names, match, std::nullopt};
  walk(tokens, finder);
  return finder.at;
}

bool same_cfgs(const TokenBuilder& scratch, const Attributes& a, const Attributes& b) {
  return !first_difference(cfgs_of(scratch, a), cfgs_of(scratch, b), SpanId{});
}

bool is_private(const Visibility& vis) {
  if (vis.kind == Visibility::Kind::Inherited) return true;
  if (vis.kind != Visibility::Kind::Restricted) return false;
  // `pub(self)` or `pub(in self)`, perhaps inside a fragment's invisible
  // group.
  static constexpr std::string_view pub_self[] = {"pub", "in", "self"};
  return !find_ident(vis.tokens, pub_self, Match::NotKeyword);
}

namespace {

void add_items(const std::vector<Item>& list, std::vector<const Item*>& items) {
  for (const Item& item : list) {
    // The parser bounds how deeply fragments nest.
    if (const RawItem* raw = item.as_raw(); raw && !raw->fragment.empty()) {
      add_items(raw->fragment, items);
    } else {
      items.push_back(&item);
    }
  }
}

}  // namespace

std::vector<const Item*> module_items(const ModItem& module) {
  std::vector<const Item*> items;
  add_items(module.items, items);
  return items;
}

std::vector<std::string_view> defined_names(const std::vector<const Item*>& items) {
  std::vector<std::string_view> names;
  for (const Item* item : items) {
    std::optional<std::string_view> name;
    if (const FnItem* fn = item->as_fn()) {
      name = fn->sig.name.text;
    } else if (const ModItem* mod = item->as_mod()) {
      name = mod->name.text;
    } else if (const OtherItem* other = item->as_other()) {
      name = other_item_name(*other);
    }
    if (name) names.push_back(*name);
  }
  return names;
}

namespace {

bool imports_from_inside(const OtherItem& use, std::span<const std::string_view> defined) {
  const auto flat = use.rest.flat();
  bool after_use = false;
  for (TreeIterator it(flat.data(), flat.data() + flat.size()); !it.done(); it.next()) {
    const Token& t = *it;
    if (!after_use) {
      after_use = t.is_keyword("use");
      continue;
    }
    if (t.is_punct(':')) return false;  // `use ::x`: another crate
    if (!t.is_ident()) return false;
    return t.is_keyword("self") || contains_name(defined, t.text);
  }
  return false;
}

bool is_marked(const Attributes& attrs) {
  for (const Attribute& attr : attrs) {
    if (is_marker(attr)) return true;
  }
  return false;
}

}  // namespace

const OtherItem* repeated_use(const Item& item, std::span<const std::string_view> defined) {
  const OtherItem* other = item.as_other();
  if (!other || other->kind != OtherKind::Use || is_marked(other->attrs) ||
      imports_from_inside(*other, defined)) {
    return nullptr;
  }
  return other;
}

EntryPoints choose_entry_points(const TokenBuilder& scratch, const std::vector<const Item*>& items,
                                std::span<const std::string_view> defined,
                                const std::vector<CopyPlan>& plans, bool with_fallback,
                                std::span<const std::string_view> reserved) {
  // A slot per function, those left over cut off at the end: the points are
  // filled in place, never moved to grow the list.
  std::size_t count = 0;
  for (const Item* item : items) count += item->as_fn() != nullptr;
  EntryPoints result{.points = std::vector<EntryPoint>(count), .errors = {}};
  count = 0;
  std::vector<const FnItem*> versions;
  for (const Item* item : items) {
    const FnItem* first = item->as_fn();
    if (!first) continue;
    const std::string_view name = first->sig.name.text;
    // Every version of the function, once: from its first.
    versions.clear();
    bool all_eligible = true;
    for (const Item* other : items) {
      const FnItem* fn = other->as_fn();
      if (!fn || fn->sig.name.text != name) continue;
      if (versions.empty() && fn != first) break;
      versions.push_back(fn);
      all_eligible = all_eligible && eligible(*fn, defined, scratch);
    }
    if (versions.empty() || !all_eligible) continue;

    EntryPoint point;
    bool duplicate = false;
    for (std::size_t k = 0; k < plans.size(); ++k) {
      for (const FnItem* fn : versions) {
        if (!kept_by(fn->attrs, plans[k].feature.copy_features())) continue;
        duplicate = duplicate || point.version_in[k] != nullptr;
        point.version_in[k] = fn;
      }
    }
    if (duplicate) continue;  // two versions in one copy: rustc's own error
    // The first version that a copy keeps.
    for (const FnItem* fn : versions) {
      for (const FnItem* kept : point.version_in) {
        if (kept == fn) point.fn = fn;
      }
      if (point.fn) break;
    }
    if (!point.fn) continue;

    // A version whose `#[cfg]` differs is the function of some builds only.
    const TokenStream cfgs = cfgs_of(scratch, point.fn->attrs);
    const TokenStream shape = shape_of(scratch, point.fn->sig);
    std::optional<SpanId> differs;
    point.everywhere = true;
    for (std::size_t k = 0; k < plans.size(); ++k) {
      const FnItem* fn = point.version_in[k];
      if (fn && fn != point.fn && first_difference(cfgs, cfgs_of(scratch, fn->attrs), fn->sig.name.span)) {
        point.version_in[k] = fn = nullptr;
      }
      if (!fn) {
        point.everywhere = false;
        continue;
      }
      if (fn == point.fn || differs) continue;
      differs = first_difference(shape, shape_of(scratch, fn->sig), fn->sig.name.span);
    }
    if (differs) {
      result.errors.push_back(Error::at(*differs, {"`", name,
                                                   "` differs here from its first version: the "
                                                   "entry point of #[tfwrap::dispatch] needs the "
                                                   "same types, generics and qualifiers in every "
                                                   "copy"}));
      continue;
    }
    if (!point.everywhere && !with_fallback) continue;
    point.in_table = point.everywhere && fits_a_pointer(*point.fn, reserved, scratch);
    result.points[count++] = point;
  }
  result.points.erase(result.points.begin() + static_cast<std::ptrdiff_t>(count),
                      result.points.end());
  return result;
}

}  // namespace tfwrap
