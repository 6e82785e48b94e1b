// Copies of the nodes that declare them (TFW_NODE_MEMBERS in tree.hpp).
// Copying a module copies every node below it, so this file instantiates
// the copy of every vector, optional and variant of the tree.
#include "syntax/tree.hpp"

namespace tfwrap {

#define TFW_NODE_COPY(Node) Node::Node(const Node&) = default;
TFW_TREE_NODES(TFW_NODE_COPY)
#undef TFW_NODE_COPY

}  // namespace tfwrap
