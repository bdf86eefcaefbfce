#include "rope/rope_node.h"

#include "common/block_memory.h"

namespace {

template <class Node>
void destroyAs(RopeNode* node) noexcept {
  Node* typed = static_cast<Node*>(node);
  typed->~Node();  // releases the children, texts and arrays it owns
  freeBlock(typed, sizeof(Node));
}

// A right child still to be freed, kept in the block of its dead parent `BinaryNode`, and the
// next such block.
struct PendingRight {
  RopeNode* node;
  PendingRight* next;
};
static_assert(sizeof(PendingRight) <= sizeof(BinaryNode) &&
              alignof(PendingRight) <= alignof(BinaryNode));

}  // namespace

void destroyRopeNode(RopeNode* node) noexcept {
  // Freeing an old rope's path frees one child per level; that child is taken in the loop. Where
  // both children of a `BinaryNode` die, the loop takes the left one and the right one waits in
  // the parent's block, on a list of such blocks, until the left side is freed: the stack stays
  // the same however deep the tree (the rules let a tree's height grow with its insertions), and
  // the list needs no allocation. The children of a `BinaryNode` or `UnaryNode` are never null:
  // a unary node taken apart by the rebuilding is freed there, not here. A node's block is given
  // back without running its destructor once its children are read: the handles in it need no
  // clearing.
  PendingRight* pending = nullptr;
  for (;;) {
    switch (node->kind) {
      [[likely]] case NodeKind::Binary: {
        auto* binary = &asOwn<BinaryNode>(*node);
        RopeNode* left = binary->left.mutableNode();
        RopeNode* right = binary->right.mutableNode();
        const bool leftDies = --left->owners == 0;
        const bool rightDies = --right->owners == 0;
        if (leftDies) {
          if (rightDies)
            pending = ::new (static_cast<void*>(binary)) PendingRight{right, pending};
          else
            freeBlock(binary, sizeof(BinaryNode));
          node = left;
          continue;
        }
        freeBlock(binary, sizeof(BinaryNode));
        if (rightDies) {
          node = right;
          continue;
        }
        break;
      }
      case NodeKind::Unary: {
        auto* unary = &asOwn<UnaryNode>(*node);
        RopeNode* child = unary->child.mutableNode();
        freeBlock(unary, sizeof(UnaryNode));
        if (--child->owners == 0) {
          node = child;
          continue;
        }
        break;
      }
      // A temporary node's destructor frees its subtrees by a call here each, one call deep:
      // no temporary node holds another.
      case NodeKind::Leaf:
        destroyAs<Leaf>(node);
        break;
      case NodeKind::LeafPair:
        destroyAs<LeafPair>(node);
        break;
      case NodeKind::Ternary:
        destroyAs<TernaryNode>(node);
        break;
    }
    // This side is freed: the right child that waited last is next, and its parent's block goes.
    if (pending == nullptr) return;
    PendingRight* const waited = pending;
    node = waited->node;
    pending = waited->next;
    freeBlock(waited, sizeof(BinaryNode));
  }
}
