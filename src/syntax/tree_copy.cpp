// Copies of the nodes that declare them (TFW_NODE_MEMBERS in tree.hpp).
// Copying a module copies every node below it, so this file instantiates
// the copy of every vector, optional and tagged union of the tree.
#include "syntax/tree.hpp"

#include <new>

namespace tfwrap {

#define TFW_NODE_COPY(Node) Node::Node(const Node&) = default;
TFW_TREE_NODES(TFW_NODE_COPY)
#undef TFW_NODE_COPY

// The tagged unions: a copy constructs the same member; an assignment
// copies first, so that a throwing copy leaves the target as it was.

GenericParam::GenericParam(const GenericParam& other) : comma(other.comma), kind_(other.kind_) {
  switch (kind_) {
    case Kind::Lifetime: ::new (static_cast<void*>(&lifetime_)) LifetimeParam(other.lifetime_); break;
    case Kind::Type: ::new (static_cast<void*>(&type_)) TypeParam(other.type_); break;
    case Kind::Const: ::new (static_cast<void*>(&const_)) ConstParam(other.const_); break;
  }
}

// The copy is made before anything is destroyed: safe on self-assignment.
GenericParam& GenericParam::operator=(const GenericParam& other) {
  return *this = GenericParam(other);
}

FnParam::FnParam(const FnParam& other) : comma(other.comma), kind_(other.kind_) {
  switch (kind_) {
    case Kind::Receiver: ::new (static_cast<void*>(&receiver_)) Receiver(other.receiver_); break;
    case Kind::Typed: ::new (static_cast<void*>(&typed_)) TypedParam(other.typed_); break;
  }
}

FnParam& FnParam::operator=(const FnParam& other) { return *this = FnParam(other); }

ImplMember::ImplMember(const ImplMember& other) : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Fn: ::new (static_cast<void*>(&fn_)) ImplFn(other.fn_); break;
    case Kind::Other: ::new (static_cast<void*>(&other_)) ImplOther(other.other_); break;
    case Kind::Raw: ::new (static_cast<void*>(&raw_)) ImplRaw(other.raw_); break;
  }
}

ImplMember& ImplMember::operator=(const ImplMember& other) { return *this = ImplMember(other); }

Item::Item(const Item& other) : kind_(other.kind_) {
  switch (kind_) {
    case Kind::Fn: ::new (static_cast<void*>(&fn_)) FnItem(other.fn_); break;
    case Kind::Impl: ::new (static_cast<void*>(&impl_)) ImplItem(other.impl_); break;
    case Kind::Mod: ::new (static_cast<void*>(&mod_)) ModItem(other.mod_); break;
    case Kind::Other: ::new (static_cast<void*>(&other_)) OtherItem(other.other_); break;
    case Kind::Raw: ::new (static_cast<void*>(&raw_)) RawItem(other.raw_); break;
  }
}

Item& Item::operator=(const Item& other) { return *this = Item(other); }

}  // namespace tfwrap
