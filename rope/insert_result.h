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
  static PathNode built(NodeRef node) noexcept { return PathNode(node.release(), false); }
  static PathNode inPlace(RopeNode& node) noexcept { return PathNode(&node, true); }

  const RopeNode& operator*() const noexcept { return *get(); }
  const RopeNode* operator->() const noexcept { return get(); }
  const RopeNode* get() const noexcept {
    return reinterpret_cast<const RopeNode*>(bits_ & ~InPlace);
  }
  NodeKind kind() const noexcept { return get()->kind; }
  bool isInPlace() const noexcept { return (bits_ & InPlace) != 0; }

  // An owner of the node for a new parent: a built node's own, after which this value is empty;
  // or one more owner of a node changed in place.
  [[nodiscard]] NodeRef take() {
    RopeNode* node = const_cast<RopeNode*>(get());
    if (isInPlace()) return NodeRef::share(*node);
    bits_ = 0;
    return NodeRef::adopt(node);
  }

  // Drops a built node that no parent took.
  void dropBuilt() noexcept {
    if (bits_ != 0 && !isInPlace()) releaseNode(const_cast<RopeNode*>(get()));
    bits_ = 0;
  }

 private:
  static constexpr std::uintptr_t InPlace = 1;  // nodes are at least 8-byte aligned

  PathNode(RopeNode* node, bool inPlace) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(node) | (inPlace ? InPlace : 0)) {}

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
