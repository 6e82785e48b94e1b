/*
 * Answers where an item starts, for its span, and which attributes it has, and holds the lifetime
 * code of the syntax tree's nodes. The tagged unions all follow one scheme: `kind_` names the
 * single live member, so constructors, moves and destructors switch on it, and assignment goes
 * through `replace`, which destroys and rebuilds in place. A new kind therefore needs a case in
 * each of those switches, or its member is never constructed or destroyed.
 */
#include "syntax/tree.hpp"

#include <new>
#include <utility>

namespace tfwrap {

namespace {

// Inner attributes are passed over, since they are written inside the item's body and cannot mark
// where it starts.
std::optional<SpanId> first_outer(const Attributes& attrs) {
  for (const Attribute& a : attrs) {
    if (a.style == AttrStyle::Outer) return a.pound.span;
  }
  return std::nullopt;
}

// Takes the construct span, so a leading group yields its whole extent and not just the opening
// delimiter.
std::optional<SpanId> first_of(const TokenStream& tokens) {
  if (tokens.empty()) return std::nullopt;
  return tokens.flat().front().construct_span();
}

// The result always holds a value, as `otherwise` fills in when the visibility is empty;
// `span_of(const ModItem&)` dereferences it on that ground.
std::optional<SpanId> first_of(const Visibility& vis, const Token& otherwise) {
  if (auto s = first_of(vis.tokens)) return s;
  return otherwise.span;
}

// The tests follow the order Rust requires of these keywords, so the first one present is also the
// first one written. For `unsafe extern "C" fn` that is `unsafe`. The reference points into `sig`.
const Token& first_of(const Signature& sig) {
  if (sig.const_kw) return *sig.const_kw;
  if (sig.async_kw) return *sig.async_kw;
  if (sig.unsafe_kw) return *sig.unsafe_kw;
  if (sig.abi) return sig.abi->extern_kw;
  return sig.fn_kw;
}

std::optional<SpanId> span_of(const FnItem& fn) {
  if (auto s = first_outer(fn.attrs)) return s;
  return first_of(fn.vis, first_of(fn.sig));
}

std::optional<SpanId> span_of(const ImplItem& impl) {
  if (auto s = first_outer(impl.attrs)) return s;
  if (impl.default_kw) return impl.default_kw->span;
  if (impl.unsafe_kw) return impl.unsafe_kw->span;
  return impl.impl_kw.span;
}

// A module has at least its `mod` keyword, so unlike the other items it yields a plain span, not
// an optional one.
SpanId span_of(const ModItem& mod) {
  if (auto s = first_outer(mod.attrs)) return *s;
  return *first_of(mod.vis, mod.unsafe_kw ? *mod.unsafe_kw : mod.mod_kw);
}

std::optional<SpanId> span_of(const OtherItem& item) {
  if (auto s = first_outer(item.attrs)) return s;
  return first_of(item.rest);
}

/// Move assignment of a tagged union: the old member goes, the new one is
/// moved in by the move constructor, which picks it by kind. The nodes have
/// no const or reference members, so `self` may be reused in place.
template <class Node>
Node& replace(Node& self, Node&& other) noexcept {
  // Without this check a self-assignment would destroy the node and then move from the dead
  // object.
  if (&self != &other) {
    // The whole node is rebuilt, not just its member, because the two sides may differ in kind.
    // Nothing may throw between these two steps: the node is dead there, and its owner would later
    // destroy it again.
    self.~Node();
    ::new (static_cast<void*>(&self)) Node(std::move(other));
  }
  return self;
}

/// Starts the lifetime of a node at `at`, moved from `from`: for the kinds
/// that are aggregates (FnItem, ImplFn, ...), whose implicit move is
/// inline, so that one copy of it serves the union's move (and, for the
/// raw kinds, the union's constructor from that kind).
template <class Node>
[[gnu::noinline]] void move_construct(Node* at, Node& from) noexcept {
  ::new (static_cast<void*>(at)) Node(std::move(from));
}

}  // namespace

// Raw items are held as plain tokens, so their span is that of the first token, and there is none
// when the run is empty.
std::optional<SpanId> item_span(const Item& item) {
  switch (item.kind()) {
    case Item::Kind::Fn: return span_of(*item.as_fn());
    case Item::Kind::Impl: return span_of(*item.as_impl());
    case Item::Kind::Mod: return span_of(*item.as_mod());
    case Item::Kind::Other: return span_of(*item.as_other());
    case Item::Kind::Raw: return first_of(item.as_raw()->tokens);
  }
  return std::nullopt;
}

SpanId item_span(const ModItem& mod) { return span_of(mod); }

// Shares the const overload's switch. Casting the const away is valid because `item` itself came
// in as non-const.
Attributes* item_attrs(Item& item) {
  return const_cast<Attributes*>(item_attrs(std::as_const(item)));
}

// Null for a raw item, which has no attribute list of its own, so callers must test the result.
const Attributes* item_attrs(const Item& item) {
  switch (item.kind()) {
    case Item::Kind::Fn: return &item.as_fn()->attrs;
    case Item::Kind::Impl: return &item.as_impl()->attrs;
    case Item::Kind::Mod: return &item.as_mod()->attrs;
    case Item::Kind::Other: return &item.as_other()->attrs;
    case Item::Kind::Raw: return nullptr;
  }
  return nullptr;
}

// A group without delimiters at the front means the block arrived wrapped in an invisible group,
// as the compiler does with a macro's captured fragment.
bool Block::is_fragment() const {
  return !tree.empty() && tree.flat().front().is_group(Delimiter::None);
}

// Prefers the original tree, unless it is absent or the inner attributes were moved, in which case
// `stmts` is what counts. A fragment has two layers to peel: the invisible group around `{ a; }`
// first gives the braces, and their content then gives `a;`. The empty test must come first, as
// entry 0 is read afterwards.
TokenStream Block::statements() const {
  if (inner_attrs_moved || tree.empty()) return stmts;
  const TokenStream braces = is_fragment() ? tree.group_content(0) : tree;
  return braces.group_content(0);
}

// Moves and destruction of the nodes that declare them (TFW_NODE_MEMBERS).
#define TFW_NODE_MOVE_AND_DESTROY(Node)    \
  Node::Node(Node&&) noexcept = default;   \
  Node::~Node() = default;
// Defining these here keeps one copy of each move and destructor instead of one in every unit that
// uses the nodes.
TFW_TREE_NODES(TFW_NODE_MOVE_AND_DESTROY)
#undef TFW_NODE_MOVE_AND_DESTROY

// The tagged unions: each constructor starts the lifetime of one member,
// the destructor ends it; an assignment destroys and constructs again.


GenericParam::GenericParam(Kind kind) : kind_(kind) {
  switch (kind_) {
    case Kind::Lifetime: ::new (static_cast<void*>(&lifetime_)) LifetimeParam(); break;
    case Kind::Type: ::new (static_cast<void*>(&type_)) TypeParam(); break;
    case Kind::Const: ::new (static_cast<void*>(&const_)) ConstParam(); break;
  }
}

// `other` keeps its kind and a moved-from member, which its own destructor still has to end.
GenericParam::GenericParam(GenericParam&& other) noexcept : comma(other.comma), kind_(other.kind_) {
  switch (kind_) {
    case Kind::Lifetime: ::new (static_cast<void*>(&lifetime_)) LifetimeParam(std::move(other.lifetime_)); break;
    case Kind::Type: ::new (static_cast<void*>(&type_)) TypeParam(std::move(other.type_)); break;
    case Kind::Const: ::new (static_cast<void*>(&const_)) ConstParam(std::move(other.const_)); break;
  }
}

// The language does not destroy union members by itself, so without this switch whatever the live
// member owns would leak.
GenericParam::~GenericParam() {
  switch (kind_) {
    case Kind::Lifetime: lifetime_.~LifetimeParam(); break;
    case Kind::Type: type_.~TypeParam(); break;
    case Kind::Const: const_.~ConstParam(); break;
  }
}

GenericParam& GenericParam::operator=(GenericParam&& other) noexcept { return replace(*this, std::move(other)); }


FnParam::FnParam(Kind kind) : kind_(kind) {
  switch (kind_) {
    case Kind::Receiver: ::new (static_cast<void*>(&receiver_)) Receiver(); break;
    case Kind::Typed: ::new (static_cast<void*>(&typed_)) TypedParam(); break;
  }
}

// `comma` lies outside the union and is shared by both kinds, so it is copied before the member is
// moved.
FnParam::FnParam(FnParam&& other) noexcept : comma(other.comma), kind_(other.kind_) {
  switch (kind_) {
    case Kind::Receiver: ::new (static_cast<void*>(&receiver_)) Receiver(std::move(other.receiver_)); break;
    case Kind::Typed: ::new (static_cast<void*>(&typed_)) TypedParam(std::move(other.typed_)); break;
  }
}

FnParam::~FnParam() {
  switch (kind_) {
    case Kind::Receiver: receiver_.~Receiver(); break;
    case Kind::Typed: typed_.~TypedParam(); break;
  }
}

FnParam& FnParam::operator=(FnParam&& other) noexcept { return replace(*this, std::move(other)); }

// Moves straight into the union, sparing the default-made member that the constructor from a kind
// would build first.
ImplMember::ImplMember(ImplRaw&& raw) : kind_(Kind::Raw) { move_construct(&raw_, raw); }

ImplMember::ImplMember(Kind kind) : kind_(kind) {
  switch (kind_) {
    case Kind::Fn: ::new (static_cast<void*>(&fn_)) ImplFn(); break;
    case Kind::Other: ::new (static_cast<void*>(&other_)) ImplOther(); break;
    case Kind::Raw: ::new (static_cast<void*>(&raw_)) ImplRaw(); break;
  }
}

ImplMember::ImplMember(ImplMember&& other) noexcept : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Fn: move_construct(&fn_, other.fn_); break;
    case Kind::Other: move_construct(&other_, other.other_); break;
    case Kind::Raw: move_construct(&raw_, other.raw_); break;
  }
}

ImplMember::~ImplMember() {
  switch (kind_) {
    case Kind::Fn: fn_.~ImplFn(); break;
    case Kind::Other: other_.~ImplOther(); break;
    case Kind::Raw: raw_.~ImplRaw(); break;
  }
}

ImplMember& ImplMember::operator=(ImplMember&& other) noexcept { return replace(*this, std::move(other)); }

// `mod_` can be started in the initializer list because the kind is fixed here; where it is known
// only at run time, placement new in a switch does the job.
Item::Item(ModItem&& mod) : kind_(Kind::Mod), mod_(std::move(mod)) {}
Item::Item(RawItem&& raw) : kind_(Kind::Raw) { move_construct(&raw_, raw); }

Item::Item(Kind kind) : kind_(kind) {
  switch (kind_) {
    case Kind::Fn: ::new (static_cast<void*>(&fn_)) FnItem(); break;
    case Kind::Impl: ::new (static_cast<void*>(&impl_)) ImplItem(); break;
    case Kind::Mod: ::new (static_cast<void*>(&mod_)) ModItem(); break;
    case Kind::Other: ::new (static_cast<void*>(&other_)) OtherItem(); break;
    case Kind::Raw: ::new (static_cast<void*>(&raw_)) RawItem(); break;
  }
}

// The union's storage holds no object yet, so each case constructs its member; assigning to it
// would act on an object that does not exist.
Item::Item(Item&& other) noexcept : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Fn: move_construct(&fn_, other.fn_); break;
    case Kind::Impl: ::new (static_cast<void*>(&impl_)) ImplItem(std::move(other.impl_)); break;
    case Kind::Mod: ::new (static_cast<void*>(&mod_)) ModItem(std::move(other.mod_)); break;
    case Kind::Other: move_construct(&other_, other.other_); break;
    case Kind::Raw: move_construct(&raw_, other.raw_); break;
  }
}

Item::~Item() {
  switch (kind_) {
    case Kind::Fn: fn_.~FnItem(); break;
    case Kind::Impl: impl_.~ImplItem(); break;
    case Kind::Mod: mod_.~ModItem(); break;
    case Kind::Other: other_.~OtherItem(); break;
    case Kind::Raw: raw_.~RawItem(); break;
  }
}

Item& Item::operator=(Item&& other) noexcept { return replace(*this, std::move(other)); }

}  // namespace tfwrap
