// The line rope written straight from its rules: the plain model of `LineRope`.
//
// A node is one tagged struct of five kinds, its texts and arrays shared `plain_model` values and
// its children `std::shared_ptr`s. Nodes are immutable: `insert` returns a new root that shares
// every untouched subtree, text and array with the old one. The descent keeps the insertion's
// one path in a vector, the leaf's case and each rebuilding table are written out row by row in
// their order, each new value is made the way the rules name it (the cut texts, each join, every
// `measure` a B(x, y) asks for), and every array is tabulated entry by entry. Nothing here is
// fast; it only has to be right, and plain to read beside the rules.
//
// No walk recurses: the rules can make a rope about as high as it has leaves. Freeing a rope
// runs in a loop too (`ReleasedByLoop`).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/model_values.h"
#include "model/released_by_loop.h"
#include "rope/rope_probe.h"

namespace rope_model {

using plain_model::Breaks;
using plain_model::Text;

// A leaf built by joining texts holds at most this many characters...
inline constexpr std::int32_t LeafCharLimit = 1024;
// ...and at most this many line-break entries; both bounds are inclusive.
inline constexpr std::int32_t LeafBreakLimit = 128;

enum class Kind { Leaf, Binary, Unary, LeafPair, Ternary };

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
  Kind kind;
  // Leaf: text and breaks. LeafPair: text and breaks, then text2 and breaks2.
  Text text, text2;
  Breaks breaks, breaks2;
  // Binary: the characters and entries of `a`, its left subtree.
  std::int32_t leftChars = 0, leftLineBreaks = 0;
  // Binary: a left, b right. Unary: a the child. Ternary: a, b, c in text order.
  NodePtr a, b, c;

  explicit Node(Kind k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() { plain_model::ReleasedByLoop<NodePtr>::release(a, b, c); }
};

[[nodiscard]] NodePtr leaf(Text text, Breaks breaks);
[[nodiscard]] NodePtr leafPair(Text t1, Breaks a1, Text t2, Breaks a2);
// A `BinaryNode` with the counts given, which must be those of `left`.
[[nodiscard]] NodePtr binaryWithCounts(std::int32_t chars, std::int32_t entries, NodePtr left,
                                       NodePtr right);
[[nodiscard]] NodePtr unary(NodePtr child);
[[nodiscard]] NodePtr ternary(NodePtr first, NodePtr second, NodePtr third);

// The empty rope: one leaf with the empty text.
[[nodiscard]] NodePtr emptyRope();

struct Measure {
  std::int32_t chars = 0, entries = 0;
};

// The characters and entries of a node, down its right-hand spine by the cached counts; a
// temporary node raises `AuxConstructor`.
[[nodiscard]] Measure measure(const NodePtr& node);

// B(x, y): a `BinaryNode` whose counts are `measure` of `left`.
[[nodiscard]] NodePtr makeBinary(NodePtr left, NodePtr right);

// What one insertion did: the case taken at the leaf, then one row of the rebuilding tables for
// each level from the leaf's parent up, then the row of the root's table.
struct RopeInsertion {
  NodePtr root;
  LeafCase leafCase;
  std::vector<RebuildRow> rows;
};

// The rope with `text` (non-empty, `textBreaks` its line-break array) inserted before
// `position`, and what the insertion did.
[[nodiscard]] RopeInsertion insertTelling(const NodePtr& root, std::int32_t position,
                                          const Text& text, const Breaks& textBreaks);

// The same, with the case and the rows handed to `probe` in order, as the rope's own insertion
// does.
template <RopeProbe Probe = NoRopeProbe>
[[nodiscard]] NodePtr insert(const NodePtr& root, std::int32_t position, const Text& text,
                             const Breaks& textBreaks, Probe probe = {}) {
  RopeInsertion done = insertTelling(root, position, text, textBreaks);
  probe.leafCase(done.leafCase);
  for (RebuildRow row : done.rows) probe.row(row);
  return std::move(done.root);
}

// `splitCount`: the number of entries less than p; an entry at p goes with the part after it.
[[nodiscard]] std::int32_t splitCount(const Breaks& breaks, std::int32_t p);

}  // namespace rope_model
