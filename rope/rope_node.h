// The nodes of the line rope: one tagged header, five kinds, intrusive single-threaded counts.
//
// Every node is immutable once it is shared: a rope version refers to its nodes through
// `NodeRef`, and all versions that contain a subtree share it. The kinds:
//   Leaf        one piece of the text with the line-break array of that piece
//   BinaryNode  two subtrees, `left` before `right`; caches the characters and line-break
//               entries of `left`
//   UnaryNode   one subtree; adds a level and no text
//   LeafPair    temporary: two pieces that did not fit into one leaf
//   TernaryNode temporary: three subtrees in text order
// The temporary kinds only travel from an insertion into a subtree to the level above it, which
// absorbs them at once; they never occur inside a rope that `insert` returns, nor as the child
// of any node.
//
// Ownership: a node is born with one owner, the `NodeRef` its maker returns. Functions that take
// a `NodeRef` by value consume it; pass `std::move` where the caller is done with it, a copy
// (one more owner) where the node stays shared with an older rope.
#pragma once

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "common/block_memory.h"
#include "common/checked.h"
#include "common/line_break_array.h"
#include "common/owner_count.h"
#include "common/text.h"

// A leaf built by joining texts holds at most this many characters...
inline constexpr std::int32_t LeafCharLimit = 1024;
// ...and at most this many line-break entries. Both bounds are inclusive.
inline constexpr std::int32_t LeafBreakLimit = 128;

enum class NodeKind : std::uint8_t { Leaf, Binary, Unary, LeafPair, Ternary };

// The header every node starts with: its owner count (plain, not atomic: one thread) and kind,
// the rest of its word zero, so that the whole word says both (`headerWord`).
struct RopeNode : OwnerCount {
  NodeKind kind;
  std::uint8_t restOfHeader[3] = {};  // zero: part of `headerWord`

  explicit RopeNode(NodeKind k) noexcept : OwnerCount{1}, kind(k) {}
  bool isTemporary() const noexcept { return kind >= NodeKind::LeafPair; }
};

// The node's header as one word, and the word of a node of `kind` that has one owner: one
// comparison tells a descent that the rope alone holds a `BinaryNode` (nearly every level).
[[nodiscard]] inline std::uint64_t headerWord(const RopeNode& node) noexcept {
  std::uint64_t word;
  std::memcpy(&word, &node, sizeof word);
  return word;
}
[[nodiscard]] inline std::uint64_t soleOwnerHeaderWord(NodeKind kind) noexcept {
  const RopeNode header(kind);
  return headerWord(header);
}

// Frees a node whose last owner has left, and whatever only it referred to, in a loop whose
// stack does not grow with the tree.
void destroyRopeNode(RopeNode* node) noexcept;

// Nodes are always made at run time, so their count is never the lives-for-the-run 0 and is
// counted without testing for it. A count that would wrap raises `Overflow` and stays as it was.
inline void retainNode(RopeNode& node) {
  auto& owners = node.owners;
  if (owners == ~std::uint32_t{0}) [[unlikely]]
    raiseOverflow();
  ++owners;
}
// Drops an owner; frees the node when it was the last one.
inline void releaseNode(RopeNode* node) noexcept {
  if (--node->owners == 0) destroyRopeNode(node);
}

// An owning handle to a node; null when made empty or moved from.
class NodeRef {
 public:
  NodeRef() noexcept = default;
  // Takes over the one owner of a node just built.
  static NodeRef adopt(RopeNode* node) noexcept { return NodeRef(node); }
  // One more owner of a node held elsewhere.
  static NodeRef share(RopeNode& node) {
    retainNode(node);
    return NodeRef(&node);
  }

  NodeRef(const NodeRef& other) : node_(other.node_) {
    if (node_) retainNode(*node_);
  }
  NodeRef(NodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  NodeRef& operator=(NodeRef other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~NodeRef() {
    if (node_) releaseNode(node_);
  }

  explicit operator bool() const noexcept { return node_ != nullptr; }
  const RopeNode& operator*() const noexcept { return *node_; }
  const RopeNode* operator->() const noexcept { return node_; }
  const RopeNode* get() const noexcept { return node_; }
  NodeKind kind() const noexcept { return node_->kind; }

  // The node for taking apart or changing when this handle is its only owner (a node just built
  // and not yet shared); null otherwise.
  RopeNode* soleOwned() noexcept { return node_->owners == 1 ? node_ : nullptr; }

  // The node through a handle that may itself change: the rope's root, or a child handle of a
  // node the rope alone holds. The node is changed only where the caller has found it, and
  // every node above it, with one owner (the descent's `headerWord`); otherwise it is only read.
  RopeNode* mutableNode() noexcept { return node_; }

  // Gives up the owner this handle holds without dropping it; the caller takes it over.
  RopeNode* release() noexcept { return std::exchange(node_, nullptr); }

 private:
  explicit NodeRef(RopeNode* node) noexcept : node_(node) {}

  RopeNode* node_ = nullptr;
};

struct Leaf : RopeNode {
  static constexpr NodeKind Kind = NodeKind::Leaf;

  Text text;
  LineBreaks lineBreaks;  // the entries of `text`, counted from 0 at its first character

  Leaf(Text t, LineBreaks a) noexcept
      : RopeNode(NodeKind::Leaf), text(std::move(t)), lineBreaks(std::move(a)) {}
};

struct BinaryNode : RopeNode {
  static constexpr NodeKind Kind = NodeKind::Binary;

  std::int32_t leftChars;       // characters of the text of `left`
  std::int32_t leftLineBreaks;  // line-break entries in all leaves of `left`
  NodeRef left;
  NodeRef right;

  BinaryNode(std::int32_t chars, std::int32_t breaks, NodeRef l, NodeRef r) noexcept
      : RopeNode(NodeKind::Binary),
        leftChars(chars),
        leftLineBreaks(breaks),
        left(std::move(l)),
        right(std::move(r)) {}
};

struct UnaryNode : RopeNode {
  static constexpr NodeKind Kind = NodeKind::Unary;

  NodeRef child;

  explicit UnaryNode(NodeRef c) noexcept : RopeNode(NodeKind::Unary), child(std::move(c)) {}
};

struct LeafPair : RopeNode {
  static constexpr NodeKind Kind = NodeKind::LeafPair;

  Text text1;
  LineBreaks lineBreaks1;
  Text text2;  // follows `text1`
  LineBreaks lineBreaks2;

  LeafPair(Text t1, LineBreaks a1, Text t2, LineBreaks a2) noexcept
      : RopeNode(NodeKind::LeafPair),
        text1(std::move(t1)),
        lineBreaks1(std::move(a1)),
        text2(std::move(t2)),
        lineBreaks2(std::move(a2)) {}
};

struct TernaryNode : RopeNode {
  static constexpr NodeKind Kind = NodeKind::Ternary;

  NodeRef first;
  NodeRef second;
  NodeRef third;

  TernaryNode(NodeRef a, NodeRef b, NodeRef c) noexcept
      : RopeNode(NodeKind::Ternary),
        first(std::move(a)),
        second(std::move(b)),
        third(std::move(c)) {}
};

static_assert(sizeof(RopeNode) == 8);
static_assert(sizeof(Leaf) == 24 && sizeof(UnaryNode) == 16);
static_assert(sizeof(BinaryNode) == 32 && sizeof(TernaryNode) == 32 && sizeof(LeafPair) == 40);

// Downcasts, checked in debug builds; the caller has tested the kind. `as<Node>` for a node
// read, `asOwn<Node>` for a node that the rope alone holds, which an insertion changes in place.
template <class Node>
[[nodiscard]] inline const Node& as(const RopeNode& n) noexcept {
  assert(n.kind == Node::Kind);
  return static_cast<const Node&>(n);
}
template <class Node>
[[nodiscard]] inline Node& asOwn(RopeNode& n) noexcept {
  assert(n.kind == Node::Kind);
  return static_cast<Node&>(n);
}
inline const Leaf& asLeaf(const RopeNode& n) noexcept { return as<Leaf>(n); }
inline const BinaryNode& asBinary(const RopeNode& n) noexcept { return as<BinaryNode>(n); }
inline const UnaryNode& asUnary(const RopeNode& n) noexcept { return as<UnaryNode>(n); }
inline const LeafPair& asLeafPair(const RopeNode& n) noexcept { return as<LeafPair>(n); }
inline const TernaryNode& asTernary(const RopeNode& n) noexcept { return as<TernaryNode>(n); }

// One block of exactly the node's size: the only allocation a new node makes. The arguments are
// built before the block is taken and the constructors do not throw, so the block cannot leak.
template <class Node, class... Args>
[[nodiscard]] NodeRef makeNode(Args&&... args) {
  return NodeRef::adopt(new (allocateBlock(sizeof(Node))) Node(std::forward<Args>(args)...));
}

[[nodiscard]] inline NodeRef makeLeaf(Text text, LineBreaks lineBreaks) {
  return makeNode<Leaf>(std::move(text), std::move(lineBreaks));
}
// A `BinaryNode` with the counts given; `makeBinary` (measure.h) computes them instead.
// Requires `chars` and `breaks` to be the counts of `left`.
[[nodiscard]] inline NodeRef makeBinaryWithCounts(std::int32_t chars, std::int32_t breaks,
                                                  NodeRef left, NodeRef right) {
  return makeNode<BinaryNode>(chars, breaks, std::move(left), std::move(right));
}
[[nodiscard]] inline NodeRef makeUnary(NodeRef child) {
  return makeNode<UnaryNode>(std::move(child));
}
[[nodiscard]] inline NodeRef makeLeafPair(Text t1, LineBreaks a1, Text t2, LineBreaks a2) {
  return makeNode<LeafPair>(std::move(t1), std::move(a1), std::move(t2), std::move(a2));
}
[[nodiscard]] inline NodeRef makeTernary(NodeRef first, NodeRef second, NodeRef third) {
  return makeNode<TernaryNode>(std::move(first), std::move(second), std::move(third));
}

// The fit test for texts joined into one leaf: characters first, then entries, both bounds
// inclusive. A sum outside 32 bits raises `Overflow`; the entries are not added when the
// characters already fail.
[[nodiscard]] inline bool fitsInLeaf(std::int32_t chars1, std::int32_t chars2, std::int32_t breaks1,
                                     std::int32_t breaks2) {
  return checkedAdd(chars1, chars2) <= LeafCharLimit &&
         checkedAdd(breaks1, breaks2) <= LeafBreakLimit;
}

// The join test of two siblings: both are leaves and together pass the fit test (the order of
// the two does not matter).
[[nodiscard]] inline bool joinableLeaves(const RopeNode& a, const RopeNode& b) {
  if (a.kind != NodeKind::Leaf || b.kind != NodeKind::Leaf) return false;
  const Leaf& x = asLeaf(a);
  const Leaf& y = asLeaf(b);
  return fitsInLeaf(x.text.length(), y.text.length(), x.lineBreaks.count(), y.lineBreaks.count());
}
