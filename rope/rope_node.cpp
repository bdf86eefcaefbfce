#include "rope/rope_node.h"

#include "common/block_memory.h"

namespace {

template <class Node>
void destroyAs(RopeNode* node) noexcept {
  Node* typed = static_cast<Node*>(node);
  typed->~Node();  // releases the children, texts and arrays it owns
  freeBlock(typed, sizeof(Node));
}

}  // namespace

void destroyRopeNode(RopeNode* node) noexcept {
  switch (node->kind) {
    case NodeKind::Leaf: destroyAs<Leaf>(node); return;
    case NodeKind::Binary: destroyAs<BinaryNode>(node); return;
    case NodeKind::Unary: destroyAs<UnaryNode>(node); return;
    case NodeKind::LeafPair: destroyAs<LeafPair>(node); return;
    case NodeKind::Ternary: destroyAs<TernaryNode>(node); return;
  }
}
