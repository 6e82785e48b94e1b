/*
 * Counts parsed items by kind and formats the counts as two lines of text. A counter works on its
 * own copy of the statistics, walks items, modules and `impl` blocks, and hands the result back at
 * the end. Both entry points share that walk: one starts from zero for a whole file, the other
 * adds a single item to counts already gathered.
 */
#include "item_stats.hpp"

#include <numeric>

namespace tfwrap::cli {

namespace {

// Indexed by StatKind, so the names must stay in the order of its enumerators. A missing name
// would not fail to compile: it would leave an empty string at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(StatKind::Count_)> kNames = {
    "fn",     "impl",        "mod",        "const",       "enum",   "extern_crate", "foreign_mod",
    "macro",  "static",      "struct",     "trait",       "trait_alias", "type", "union",
    "use",    "method",      "assoc_const", "assoc_type", "assoc_macro", "raw",  "raw_assoc"};

// There is no default case, so a compiler can warn when a new OtherKind is not handled; a value
// outside the list counts as raw.
StatKind other_kind(OtherKind k) {
  switch (k) {
    case OtherKind::Const: return StatKind::Const;
    case OtherKind::Enum: return StatKind::Enum;
    case OtherKind::ExternCrate: return StatKind::ExternCrate;
    case OtherKind::ForeignMod: return StatKind::ForeignMod;
    case OtherKind::Macro: return StatKind::Macro;
    case OtherKind::Static: return StatKind::Static;
    case OtherKind::Struct: return StatKind::Struct;
    case OtherKind::Trait: return StatKind::Trait;
    case OtherKind::TraitAlias: return StatKind::TraitAlias;
    case OtherKind::TypeAlias: return StatKind::TypeAlias;
    case OtherKind::Union: return StatKind::Union;
    case OtherKind::Use: return StatKind::Use;
  }
  return StatKind::Raw;
}

StatKind member_kind(const ImplMember& member) {
  if (member.kind() == ImplMember::Kind::Fn) return StatKind::Method;
  if (const ImplOther* other = member.as_other()) {
    switch (other->kind) {
      case ImplOther::Kind::Const: return StatKind::AssocConst;
      case ImplOther::Kind::Type: return StatKind::AssocType;
      case ImplOther::Kind::Macro: return StatKind::AssocMacro;
    }
  }
  // Reached by members that are neither functions nor one of the three kinds above.
  return StatKind::RawAssoc;
}

class Counter {
 public:
  explicit Counter(ItemStats stats = {}) : stats_(stats) {}
  void one(const Item& item) { this->item(item); }
  void items(const std::vector<Item>& items) {
    for (const Item& item : items) this->item(item);
  }
  ItemStats take() && { return stats_; }

 private:
  void add(StatKind k) { ++stats_.by_kind[static_cast<std::size_t>(k)]; }

  // Recursion follows module nesting, which the parser bounds.
  void item(const Item& item) {
    // A container counts itself as well as its contents: a module holding two functions adds one
    // `mod` and two `fn`, three in total. Members of an `impl` get kinds of their own, so a method
    // is not counted as `fn`. Function bodies are not searched.
    switch (item.kind()) {
      case Item::Kind::Fn: add(StatKind::Fn); break;
      case Item::Kind::Impl:
        add(StatKind::Impl);
        for (const ImplMember& m : item.as_impl()->items) add(member_kind(m));
        break;
      case Item::Kind::Mod:
        add(StatKind::Mod);
        items(item.as_mod()->items);
        break;
      case Item::Kind::Other: add(other_kind(item.as_other()->kind)); break;
      case Item::Kind::Raw: add(StatKind::Raw); break;
    }
  }

  ItemStats stats_;
};

}  // namespace

std::size_t ItemStats::total() const {
  // The `std::size_t` start value matters: `std::accumulate` sums in the type of its start value,
  // and a plain 0 would sum in `int`.
  return std::accumulate(by_kind.begin(), by_kind.end(), std::size_t{0});
}

ItemStats count_items(const File& file) {
  Counter counter;
  counter.items(file.items);
  return std::move(counter).take();
}

// Copies the counts in and writes them back, so repeated calls on one `stats` add up.
void count_item(ItemStats& stats, const Item& item) {
  Counter counter(stats);
  counter.one(item);
  stats = std::move(counter).take();
}

// Three functions and one struct give `items 4 structured 4 raw 0`, then `kinds fn 3 struct 1`.
// Kinds with a zero count are left out, in the order of kNames.
std::string format_stats(const ItemStats& stats) {
  std::string out = "items " + std::to_string(stats.total()) + " structured " +
                    std::to_string(stats.total() - stats.raw()) + " raw " +
                    std::to_string(stats.raw()) + "\nkinds";
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    if (stats.by_kind[k] != 0) out += " " + std::string(kNames[k]) + " " + std::to_string(stats.by_kind[k]);
  }
  out += "\n";
  return out;
}

}  // namespace tfwrap::cli
