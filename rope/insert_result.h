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

// The node a level hands up. Either a node of the old rope that the insertion changed in place
// (`inPlace`), which is still held by the child slot of its parent on the path; or a node the
// insertion built, which no node holds yet.
//
// A plain value, so that the way up keeps it in registers: it owns nothing itself. A built node
// belongs to the insertion until `take` hands it to a new parent (which leaves this value
// empty); where a step fails before that, the insertion drops it (`dropBuilt`).
class PathNode {
 public:
  PathNode() noexcept = default;
  static PathNode built(NodeRef node) noexcept { return PathNode(node.release(), 0); }
  static PathNode inPlace(RopeNode& node) noexcept { return PathNode(&node, InPlace); }
  // A node changed in place that is known not to be a leaf (a node of the path above the leaf).
  static PathNode inPlaceAboveLeaf(RopeNode& node) noexcept {
    return PathNode(&node, InPlace | AboveLeaf);
  }

  const RopeNode& operator*() const noexcept { return *get(); }
  const RopeNode* operator->() const noexcept { return get(); }
  const RopeNode* get() const noexcept {
    return reinterpret_cast<const RopeNode*>(bits_ & ~(InPlace | AboveLeaf));
  }
  NodeKind kind() const noexcept { return get()->kind; }
  bool isInPlace() const noexcept { return (bits_ & InPlace) != 0; }
  // True when the node is known to be no leaf; false says nothing.
  bool knownAboveLeaf() const noexcept { return (bits_ & AboveLeaf) != 0; }

  // An owner of the node for a new parent: a built node's own, after which this value is empty;
  // or one more owner of a node changed in place.
  [[nodiscard]] NodeRef take() {
    RopeNode* node = held();
    if (isInPlace()) return NodeRef::share(*node);
    bits_ = 0;
    return NodeRef::adopt(node);
  }

  // Drops a built node that no parent took.
  void dropBuilt() noexcept {
    if (bits_ != 0 && !isInPlace()) releaseNode(held());
    bits_ = 0;
  }

 private:
  static constexpr std::uintptr_t InPlace = 1;  // nodes are at least 8-byte aligned
  static constexpr std::uintptr_t AboveLeaf = 2;

  PathNode(RopeNode* node, std::uintptr_t flags) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | flags) {}
  // The node as it was given: built by the insertion, or one the rope alone holds.
  RopeNode* held() const noexcept {
    return reinterpret_cast<RopeNode*>(bits_ & ~(InPlace | AboveLeaf));
  }

  std::uintptr_t bits_ = 0;
};

struct InsertResult {
  InsertResult() noexcept = default;
  InsertResult(InsertOutcome o, PathNode n) noexcept : outcome(o), node(n) {}
  // A node just built, handed up.
  InsertResult(InsertOutcome o, NodeRef built) noexcept
      : outcome(o), node(PathNode::built(std::move(built))) {}

  InsertOutcome outcome = InsertOutcome::SameShape;
  PathNode node;
};

// A built node handed up, owned for as long as this guard lives: for code that may fail before
// the node has a parent.
class BuiltNodeGuard {
 public:
  explicit BuiltNodeGuard(PathNode& node) noexcept : node_(node) {}
  BuiltNodeGuard(const BuiltNodeGuard&) = delete;
  BuiltNodeGuard& operator=(const BuiltNodeGuard&) = delete;
  ~BuiltNodeGuard() { node_.dropBuilt(); }

 private:
  PathNode& node_;
};
