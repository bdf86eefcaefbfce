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
  // Freeing an old rope's path frees one child per level; that child is taken in the loop, and
  // only a node whose two children both die recurses, so the depth stays within the height.
  // The children of a `BinaryNode` or `UnaryNode` are never null: a unary node taken apart by
  // the rebuilding is freed there, not here. A node's block is given back without running its
  // destructor once its children are read: the handles in it need no clearing.
  for (;;) {
    if (node->kind == NodeKind::Binary) [[likely]] {
      auto* binary = &asOwn<BinaryNode>(*node);
      RopeNode* left = const_cast<RopeNode*>(binary->left.get());
      RopeNode* right = const_cast<RopeNode*>(binary->right.get());
      freeBlock(binary, sizeof(BinaryNode));
      const bool leftDies = --left->owners == 0;
      const bool rightDies = --right->owners == 0;
      if (leftDies) {
        if (rightDies) destroyRopeNode(right);
        node = left;
        continue;
      }
      if (!rightDies) return;
      node = right;
      continue;
    }
    switch (node->kind) {
      case NodeKind::Unary: {
        auto* unary = &asOwn<UnaryNode>(*node);
        RopeNode* child = const_cast<RopeNode*>(unary->child.get());
        freeBlock(unary, sizeof(UnaryNode));
        if (--child->owners != 0) return;
        node = child;
        continue;
      }
      case NodeKind::Leaf:
        destroyAs<Leaf>(node);
        return;
      case NodeKind::LeafPair:
        destroyAs<LeafPair>(node);
        return;
      case NodeKind::Ternary:
        destroyAs<TernaryNode>(node);
        return;
      case NodeKind::Binary:
        break;
    }
    return;
  }
}
