#include "syntax/tree.hpp"


namespace tfwrap {

namespace {

std::optional<SpanId> first_outer(const Attributes& attrs) {
  for (const Attribute& a : attrs) {
    if (a.style == AttrStyle::Outer) return a.pound.span;
  }
  return std::nullopt;
}

std::optional<SpanId> first_of(const TokenStream& tokens) {
  if (tokens.empty()) return std::nullopt;
  return tokens.flat().front().construct_span();
}

std::optional<SpanId> first_of(const Visibility& vis, const Token& otherwise) {
  if (auto s = first_of(vis.tokens)) return s;
  return otherwise.span;
}

const Token& first_of(const Signature& sig) {
  if (sig.const_kw) return *sig.const_kw;
  if (sig.async_kw) return *sig.async_kw;
  if (sig.unsafe_kw) return *sig.unsafe_kw;
  if (sig.abi) return sig.abi->extern_kw;
  return sig.fn_kw;
}

struct SpanOf {
  std::optional<SpanId> operator()(const FnItem& fn) const {
    if (auto s = first_outer(fn.attrs)) return s;
    return first_of(fn.vis, first_of(fn.sig));
  }
  std::optional<SpanId> operator()(const ImplItem& impl) const {
    if (auto s = first_outer(impl.attrs)) return s;
    if (impl.default_kw) return impl.default_kw->span;
    if (impl.unsafe_kw) return impl.unsafe_kw->span;
    return impl.impl_kw.span;
  }
  std::optional<SpanId> operator()(const ModItem& mod) const {
    if (auto s = first_outer(mod.attrs)) return s;
    return first_of(mod.vis, mod.unsafe_kw ? *mod.unsafe_kw : mod.mod_kw);
  }
  std::optional<SpanId> operator()(const OtherItem& item) const {
    if (auto s = first_outer(item.attrs)) return s;
    return first_of(item.rest);
  }
  std::optional<SpanId> operator()(const RawItem& item) const { return first_of(item.tokens); }
};

struct AttrsOf {
  template <class Node>
  auto* operator()(Node& n) const {
    return &n.attrs;
  }
  Attributes* operator()(RawItem&) const { return nullptr; }
  const Attributes* operator()(const RawItem&) const { return nullptr; }
};

}  // namespace

std::optional<SpanId> item_span(const Item& item) { return std::visit(SpanOf{}, item.node); }

SpanId item_span(const ModItem& mod) { return *SpanOf{}(mod); }

Attributes* item_attrs(Item& item) { return std::visit(AttrsOf{}, item.node); }
const Attributes* item_attrs(const Item& item) { return std::visit(AttrsOf{}, item.node); }

bool Block::is_fragment() const {
  return !tree.empty() && tree.flat().front().is_group(Delimiter::None);
}

TokenStream Block::statements() const {
  if (inner_attrs_moved || tree.empty()) return stmts;
  const TokenStream braces = is_fragment() ? tree.group_content(0) : tree;
  return braces.group_content(0);
}

// Moves and destruction of the nodes that declare them (TFW_NODE_MEMBERS);
// their copies are in tree_copy.cpp, which the build can compile alongside.
#define TFW_NODE_MOVE_AND_DESTROY(Node)    \
  Node::Node(Node&&) noexcept = default;   \
  Node::~Node() = default;
TFW_TREE_NODES(TFW_NODE_MOVE_AND_DESTROY)
#undef TFW_NODE_MOVE_AND_DESTROY

Item::Item(FnItem&& fn) : node(std::move(fn)) {}
Item::Item(ImplItem&& impl) : node(std::move(impl)) {}
Item::Item(ModItem&& mod) : node(std::move(mod)) {}
Item::Item(OtherItem&& other) : node(std::move(other)) {}
Item::Item(RawItem&& raw) : node(std::move(raw)) {}

}  // namespace tfwrap
