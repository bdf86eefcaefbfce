// What an insertion into a subtree hands to the level above it: an outcome and a node.
#pragma once

#include <cstdint>
#include <utility>

#include "rope/rope_node.h"

enum class InsertOutcome : std::uint8_t {
  Split,      // a leaf was divided: a temporary node, or a permanent one rebuilt from one below
  Merged,     // two sibling leaves were joined: the subtree is one level lower than before
  SameShape,  // no node added or removed; only texts, arrays and cached counts changed
};

// The node a level hands up. Either a node built by the insertion, which this handle owns, or a
// node of the old rope that the insertion changed in place (`inPlace`): that one is still held
// by the child slot of its parent on the path, which the level above either keeps as it is or
// hands to a new node with one more owner (`take`).
class PathNode {
 public:
  PathNode() noexcept = default;
  PathNode(NodeRef built) noexcept : node_(built.release()) {}  // NOLINT: a built node converts
  static PathNode inPlace(RopeNode& node) noexcept { return PathNode(&node, true); }

  PathNode(PathNode&& other) noexcept
      : node_(std::exchange(other.node_, nullptr)), inPlace_(other.inPlace_) {}
  PathNode& operator=(PathNode&& other) noexcept {
    std::swap(node_, other.node_);
    std::swap(inPlace_, other.inPlace_);
    return *this;
  }
  ~PathNode() {
    if (node_ && !inPlace_) releaseNode(node_);
  }

  const RopeNode& operator*() const noexcept { return *node_; }
  const RopeNode* operator->() const noexcept { return node_; }
  const RopeNode* get() const noexcept { return node_; }
  NodeKind kind() const noexcept { return node_->kind; }
  bool isInPlace() const noexcept { return inPlace_; }

  // Hands up `node`, changed in place, instead of the node held so far.
  void becomeInPlace(RopeNode& node) noexcept {
    if (node_ && !inPlace_) releaseNode(node_);
    node_ = &node;
    inPlace_ = true;
  }

  // An owner of the node for a new parent: the built node's own, or one more owner of a node
  // changed in place.
  [[nodiscard]] NodeRef take() && {
    if (inPlace_) return NodeRef::share(*node_);
    return NodeRef::adopt(std::exchange(node_, nullptr));
  }

 private:
  PathNode(RopeNode* node, bool inPlace) noexcept : node_(node), inPlace_(inPlace) {}

  RopeNode* node_ = nullptr;
  bool inPlace_ = false;
};

struct InsertResult {
  InsertOutcome outcome = InsertOutcome::SameShape;
  PathNode node;
};
