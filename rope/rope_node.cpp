#include "rope/rope_node.h"

#include "common/block_memory.h"

namespace {

template <class Node>
void destroyAs(RopeNode* node) noexcept {
  Node* typed = static_cast<Node*>(node);
  typed->~Node();  // releases the children, texts and arrays it owns
  freeBlock(typed, sizeof(Node));
}

// Drops the owner `child` had in its parent: the child itself when that was the last owner.
RopeNode* lastOwnerLeft(NodeRef& child) noexcept {
  RopeNode* node = child.release();
  return node && releaseBlock(*node) ? node : nullptr;
}

}  // namespace

void destroyRopeNode(RopeNode* node) noexcept {
  // Freeing an old rope's path frees one child per level; that child is taken in the loop, and
  // only a node whose two children both die recurses, so the depth stays within the height.
  while (node) {
    switch (node->kind) {
      case NodeKind::Binary: {
        auto* binary = static_cast<BinaryNode*>(node);
        RopeNode* left = lastOwnerLeft(binary->left);
        RopeNode* right = lastOwnerLeft(binary->right);
        freeBlock(binary, sizeof(BinaryNode));
        if (left && right) destroyRopeNode(right);
        node = left ? left : right;
        continue;
      }
      case NodeKind::Unary: {
        auto* unary = static_cast<UnaryNode*>(node);
        RopeNode* child = lastOwnerLeft(unary->child);
        freeBlock(unary, sizeof(UnaryNode));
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
    }
    return;
  }
}
