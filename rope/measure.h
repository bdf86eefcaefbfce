// `measure` and `makeBinary`: the counts of a subtree, read from its right-hand spine.
#pragma once

#include <cassert>
#include <cstdint>

#include "common/checked.h"
#include "common/failure.h"
#include "rope/rope_node.h"

struct RopeMeasure {
  std::int32_t chars;       // characters of the node's text
  std::int32_t lineBreaks;  // line-break entries in all its leaves
};

// Walks the right-hand spine only: each `BinaryNode` on it stands for its left side with its
// cached counts. A temporary node on the spine raises `AuxConstructor`; a sum outside 32 bits
// raises `Overflow`.
[[nodiscard]] inline RopeMeasure measure(const RopeNode& node) {
  std::int32_t chars = 0;
  std::int32_t lineBreaks = 0;
  const RopeNode* at = &node;
  for (;;) {
    const NodeKind kind = at->kind;
    if (kind == NodeKind::Binary) {
      const BinaryNode& binary = asBinary(*at);
      chars = checkedAdd(chars, binary.leftChars);
      lineBreaks = checkedAdd(lineBreaks, binary.leftLineBreaks);
      at = binary.right.get();
    } else if (kind == NodeKind::Unary) {
      at = asUnary(*at).child.get();
    } else {
      break;
    }
  }
  if (at->kind != NodeKind::Leaf) [[unlikely]]
    raiseAuxConstructor();
  const Leaf& leaf = asLeaf(*at);
  return {checkedAdd(chars, leaf.text.length()), checkedAdd(lineBreaks, leaf.lineBreaks.count())};
}

// `measure` of the `left` of `node`, which the node caches (a `UnaryNode` measures as its
// child): read, not measured again, where a row builds a node over that subtree unchanged.
[[nodiscard]] inline RopeMeasure cachedLeftMeasure(const BinaryNode& node) noexcept {
  assert(measure(*node.left).chars == node.leftChars &&
         measure(*node.left).lineBreaks == node.leftLineBreaks);
  return {node.leftChars, node.leftLineBreaks};
}

// A new `BinaryNode` over `left` and `right` whose counts are `measure` of `left`, measured
// before anything is allocated. `right` is not examined.
[[nodiscard]] inline NodeRef makeBinary(NodeRef left, NodeRef right) {
  const RopeMeasure counts = measure(*left);
  return makeBinaryWithCounts(counts.chars, counts.lineBreaks, std::move(left), std::move(right));
}
