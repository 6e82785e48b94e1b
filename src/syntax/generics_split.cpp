// Generic parameter lists re-emitted in three shapes. Tokens of the original
// list are reused where they exist (`<`, `>`, names, commas) so that errors
// point into the user's source; a comma the list never had (after a reordered
// or formerly last parameter) gets the builder's call-site span.
#include "syntax/generics_split.hpp"

#include <vector>

#include "syntax/print.hpp"

namespace tfwrap {

namespace {

bool is_lifetime(const GenericParam& p) { return p.kind() == GenericParam::Kind::Lifetime; }

/// Whether a split form lists the lifetime parameters.
enum class Lifetimes : unsigned char { Listed, Left };

// Lifetimes first (when listed), then type and const parameters, each group
// in order.
std::vector<const GenericParam*> declaration_order(const Generics& g, Lifetimes lifetimes) {
  std::vector<const GenericParam*> order;
  order.reserve(g.params.size());
  if (lifetimes == Lifetimes::Listed) {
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

/// Whether the `leading` lifetimes of a list are declared outliving the
/// list's own lifetime parameters (`'__lt__: 'a + 'b`).
enum class LeadingBounds : unsigned char { None, OutliveOwn };

/// How each parameter of a list is printed: as declared (without its
/// default) or by its name alone.
enum class Entry : unsigned char { Declared, Name };

// `<a, b, c>` over the `leading` lifetimes and then `order`, each entry of
// `order` printed as `entry` says. Without parameters of its own, `g` gives
// no brackets, and new ones are spelt.
void print_list(TokenBuilder& out, const Generics& g, std::span<const std::string_view> leading,
                LeadingBounds bounds, const std::vector<const GenericParam*>& order,
                Entry entry) {
  if (g.lt) {
    out.token(alone(*g.lt));
  } else {
    out.punct("<");
  }
  for (std::size_t i = 0; i < leading.size(); ++i) {
    out.lifetime(leading[i], out.call_site());
    if (bounds == LeadingBounds::OutliveOwn) {
      bool first = true;
      for (const GenericParam* p : order) {
        if (!is_lifetime(*p)) continue;
        out.punct(first ? ":" : "+");
        first = false;
        print_name(out, *p);
      }
    }
    if (i + 1 < leading.size() || !order.empty()) out.punct(",");
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (entry == Entry::Declared) {
      print(out, *order[i], ParamDefault::Drop);
    } else {
      print_name(out, *order[i]);
    }
    if (i + 1 == order.size()) break;
    if (order[i]->comma) {
      out.token(alone(*order[i]->comma));
    } else {
      out.punct(",");
    }
  }
  if (g.gt) {
    out.token(alone(*g.gt));
  } else {
    out.punct(">");
  }
}

bool has_list(const Generics& g) { return !g.params.empty() && g.lt && g.gt; }

// The `leading` lifetimes and then every parameter of `generics`, lifetimes
// first, each printed as `entry` says; nothing when there are neither.
void print_with_leading(TokenBuilder& out, const Generics& generics,
                        std::span<const std::string_view> leading, LeadingBounds bounds,
                        Entry entry) {
  const bool own = has_list(generics);
  if (!own && leading.empty()) return;
  const Generics none;  // its brackets are spelt anew; referred to, not copied
  print_list(out, own ? generics : none, leading, bounds,
             own ? declaration_order(generics, Lifetimes::Listed)
                 : std::vector<const GenericParam*>{},
             entry);
}

}  // namespace

void print_declaration_form(TokenBuilder& out, const Generics& generics,
                            std::span<const std::string_view> leading) {
  print_with_leading(out, generics, leading, LeadingBounds::OutliveOwn, Entry::Declared);
}

void print_argument_form(TokenBuilder& out, const Generics& generics,
                         std::span<const std::string_view> leading) {
  print_with_leading(out, generics, leading, LeadingBounds::None, Entry::Name);
}

void print_turbofish(TokenBuilder& out, const Generics& generics) {
  if (!generics.lt || !generics.gt) return;
  const auto order = declaration_order(generics, Lifetimes::Left);
  if (order.empty()) return;
  out.punct("::");
  print_list(out, generics, {}, LeadingBounds::None, order, Entry::Name);
}

}  // namespace tfwrap
