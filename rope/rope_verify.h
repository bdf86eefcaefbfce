// Checking and reading back a rope: for tests and tools, never for the programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rope/line_rope.h"

// Empty when `rope` keeps every invariant written down in line_rope.h; otherwise the first
// broken rule and the path to the node that breaks it ("root.left.right: ...").
[[nodiscard]] std::string verify(const LineRope& rope);

// The whole text, leaves in order.
[[nodiscard]] std::string ropeText(const LineRope& rope);

struct LeafView {
  Text text;
  LineBreaks lineBreaks;
  std::int32_t depth;  // edges from the root
};

// The leaves in text order.
[[nodiscard]] std::vector<LeafView> ropeLeaves(const LineRope& rope);

// The whole text of the leaves `ropeLeaves` read off a rope.
[[nodiscard]] std::string ropeText(std::span<const LeafView> leaves);

struct RopeCensus {
  std::int64_t characters = 0;
  std::int64_t lineBreakEntries = 0;  // in all leaves
  std::int64_t leaves = 0;
  std::int64_t binaryNodes = 0;
  std::int64_t unaryNodes = 0;
  std::int64_t unaryWithUnaryChild = 0;
  std::int64_t temporaryNodes = 0;
  std::int64_t height = 0;        // edges from the root to the deepest leaf
  std::int64_t minLeafDepth = 0;  // edges from the root to the shallowest leaf
  std::int64_t longestLeaf = 0;   // characters
  std::int64_t largestArray = 0;  // entries
};

[[nodiscard]] RopeCensus takeCensus(const LineRope& rope);

enum class ShapeStyle {
  Counts,  // leaf(n/k), B[leftChars/leftLineBreaks](l, r), U(c), pair(n/k, n/k), T(a, b, c)
  Texts,   // "text", B(l, r), U(c), pair("a", "b"), T(a, b, c)
};

// The tree below `node` in one line; temporary nodes included.
[[nodiscard]] std::string describeShape(const RopeNode& node,
                                        ShapeStyle style = ShapeStyle::Counts);
