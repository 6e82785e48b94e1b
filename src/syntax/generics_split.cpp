// Generic parameter lists re-emitted in three shapes. Tokens of the original
// list are reused where they exist (`<`, `>`, names, commas) so that errors
// point into the user's source; a comma the list never had (after a reordered
// or formerly last parameter) gets the builder's call-site span.
#include "syntax/generics_split.hpp"

#include <vector>

#include "syntax/print.hpp"

namespace tfwrap {

namespace {

bool is_lifetime(const GenericParam& p) { return std::holds_alternative<LifetimeParam>(p.param); }

// Lifetimes first, then type and const parameters, each group in order.
std::vector<const GenericParam*> declaration_order(const Generics& g, bool with_lifetimes) {
  std::vector<const GenericParam*> order;
  order.reserve(g.params.size());
  if (with_lifetimes) {
    for (const GenericParam& p : g.params) {
      if (is_lifetime(p)) order.push_back(&p);
    }
  }
  for (const GenericParam& p : g.params) {
    if (!is_lifetime(p)) order.push_back(&p);
  }
  return order;
}

// A reused token printed apart from its neighbours: its spacing must not
// glue it to whatever the caller appends next.
Token alone(Token t) {
  t.spacing = Spacing::Alone;
  return t;
}

void print_attrs(TokenBuilder& out, const Attributes& attrs) {
  for (const Attribute& a : attrs) print(out, a);
}

void print_declaration(TokenBuilder& out, const GenericParam& param) {
  if (const auto* lt = std::get_if<LifetimeParam>(&param.param)) {
    print_attrs(out, lt->attrs);
    out.append(lt->lifetime);
    out.append(lt->bounds);
  } else if (const auto* ty = std::get_if<TypeParam>(&param.param)) {
    print_attrs(out, ty->attrs);
    out.token(ty->name);
    out.append(ty->bounds);
  } else {
    const auto& c = std::get<ConstParam>(param.param);
    print_attrs(out, c.attrs);
    out.token(c.const_kw).token(c.name).token(c.colon);
    print(out, c.ty);
  }
}

void print_name(TokenBuilder& out, const GenericParam& param) {
  if (const auto* lt = std::get_if<LifetimeParam>(&param.param)) {
    out.append(lt->lifetime);
  } else if (const auto* ty = std::get_if<TypeParam>(&param.param)) {
    out.token(ty->name);
  } else {
    out.token(std::get<ConstParam>(param.param).name);
  }
}

// `<a, b, c>` over `order`, each entry printed by `entry`.
template <class Entry>
void print_list(TokenBuilder& out, const Generics& g, const std::vector<const GenericParam*>& order,
                Entry&& entry) {
  out.token(alone(*g.lt));
  for (std::size_t i = 0; i < order.size(); ++i) {
    entry(*order[i]);
    if (i + 1 == order.size()) break;
    if (order[i]->comma) {
      out.token(alone(*order[i]->comma));
    } else {
      out.punct(",");
    }
  }
  out.token(alone(*g.gt));
}

}  // namespace

void print_declaration_form(TokenBuilder& out, const Generics& generics) {
  if (generics.params.empty() || !generics.lt || !generics.gt) return;
  print_list(out, generics, declaration_order(generics, true),
             [&](const GenericParam& p) { print_declaration(out, p); });
}

void print_argument_form(TokenBuilder& out, const Generics& generics) {
  if (generics.params.empty() || !generics.lt || !generics.gt) return;
  print_list(out, generics, declaration_order(generics, true),
             [&](const GenericParam& p) { print_name(out, p); });
}

void print_turbofish(TokenBuilder& out, const Generics& generics) {
  if (!generics.lt || !generics.gt) return;
  const auto order = declaration_order(generics, false);
  if (order.empty()) return;
  out.punct("::");
  print_list(out, generics, order, [&](const GenericParam& p) { print_name(out, p); });
}

void print_where(TokenBuilder& out, const Generics& generics) {
  if (generics.where_clause) print(out, *generics.where_clause);
}

}  // namespace tfwrap
