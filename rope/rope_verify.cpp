#include "rope/rope_verify.h"

#include <algorithm>

namespace {

struct Totals {
  std::int64_t chars = 0;
  std::int64_t entries = 0;
};

// Walks the whole tree (recursion bounded by its height) and keeps the first broken rule.
class Verifier {
 public:
  std::string broken;

  Totals walk(const RopeNode& node) {
    if (!broken.empty()) return {};
    switch (node.kind) {
      case NodeKind::Leaf:
        return checkLeaf(asLeaf(node));
      case NodeKind::Unary:
        return below(*asUnary(node).child, ".child");
      case NodeKind::Binary: {
        const BinaryNode& binary = asBinary(node);
        const Totals left = below(*binary.left, ".left");
        const Totals right = below(*binary.right, ".right");
        if (binary.leftChars != left.chars || binary.leftLineBreaks != left.entries)
          fail("cached counts " + std::to_string(binary.leftChars) + "/" +
               std::to_string(binary.leftLineBreaks) + " but the left subtree holds " +
               std::to_string(left.chars) + "/" + std::to_string(left.entries));
        return {left.chars + right.chars, left.entries + right.entries};
      }
      case NodeKind::LeafPair:
      case NodeKind::Ternary:
        break;
    }
    fail("a temporary node");
    return {};
  }

 private:
  std::string path_ = "root";

  Totals below(const RopeNode& child, const char* step) {
    const std::size_t length = path_.size();
    path_ += step;
    const Totals totals = walk(child);
    path_.resize(length);
    return totals;
  }

  void fail(const std::string& rule) {
    if (broken.empty()) broken = path_ + ": " + rule;
  }

  Totals checkLeaf(const Leaf& leaf) {
    const std::string_view text = leaf.text.view();
    const std::int32_t count = leaf.lineBreaks.count();
    const std::int32_t* entries = leaf.lineBreaks.data();
    std::int32_t next = 0;  // the first entry not yet matched to a character
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t e = entries[i];
      if (e < 0 || e >= static_cast<std::int64_t>(text.size())) {
        fail("entry " + std::to_string(e) + " outside the leaf's text");
        return {};
      }
      if (i > 0 && e <= entries[i - 1]) {
        fail("entries not strictly ascending at index " + std::to_string(i));
        return {};
      }
      if (text[e] != '\n' && text[e] != '\r') {
        fail("entry " + std::to_string(e) + " is not at a line-break character");
        return {};
      }
    }
    for (std::size_t c = 0; c < text.size(); ++c) {
      while (next < count && entries[next] < static_cast<std::int32_t>(c)) ++next;
      if (text[c] == '\r' && (next == count || entries[next] != static_cast<std::int32_t>(c))) {
        fail("carriage return at " + std::to_string(c) + " without an entry");
        return {};
      }
    }
    return {static_cast<std::int64_t>(text.size()), count};
  }
};

template <class Visit>
void visitLeaves(const RopeNode& node, std::int32_t depth, Visit& visit) {
  switch (node.kind) {
    case NodeKind::Leaf:
      visit(asLeaf(node), depth);
      return;
    case NodeKind::Unary:
      visitLeaves(*asUnary(node).child, depth + 1, visit);
      return;
    case NodeKind::Binary:
      visitLeaves(*asBinary(node).left, depth + 1, visit);
      visitLeaves(*asBinary(node).right, depth + 1, visit);
      return;
    case NodeKind::LeafPair:
    case NodeKind::Ternary:
      return;
  }
}

void countNodes(const RopeNode& node, RopeCensus& census) {
  switch (node.kind) {
    case NodeKind::Leaf:
      return;
    case NodeKind::Unary:
      ++census.unaryNodes;
      if (asUnary(node).child.kind() == NodeKind::Unary) ++census.unaryWithUnaryChild;
      countNodes(*asUnary(node).child, census);
      return;
    case NodeKind::Binary:
      ++census.binaryNodes;
      countNodes(*asBinary(node).left, census);
      countNodes(*asBinary(node).right, census);
      return;
    case NodeKind::LeafPair:
      ++census.temporaryNodes;
      return;
    case NodeKind::Ternary:
      ++census.temporaryNodes;
      countNodes(*asTernary(node).first, census);
      countNodes(*asTernary(node).second, census);
      countNodes(*asTernary(node).third, census);
      return;
  }
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string counts(std::int64_t chars, std::int64_t entries) {
  return std::to_string(chars) + "/" + std::to_string(entries);
}

std::string piece(const Text& text, const LineBreaks& breaks, ShapeStyle style) {
  if (style == ShapeStyle::Texts) return quoted(text.view());
  return counts(text.length(), breaks.count());
}

}  // namespace

std::string verify(const LineRope& rope) {
  Verifier verifier;
  verifier.walk(*rope.root());
  return verifier.broken;
}

std::string ropeText(const LineRope& rope) {
  std::string text;
  auto append = [&](const Leaf& leaf, std::int32_t) { text += leaf.text.view(); };
  visitLeaves(*rope.root(), 0, append);
  return text;
}

std::vector<LeafView> ropeLeaves(const LineRope& rope) {
  std::vector<LeafView> leaves;
  auto add = [&](const Leaf& leaf, std::int32_t depth) {
    leaves.push_back({leaf.text, leaf.lineBreaks, depth});
  };
  visitLeaves(*rope.root(), 0, add);
  return leaves;
}

RopeCensus takeCensus(const LineRope& rope) {
  RopeCensus census;
  bool first = true;
  auto tally = [&](const Leaf& leaf, std::int32_t depth) {
    ++census.leaves;
    census.characters += leaf.text.length();
    census.lineBreakEntries += leaf.lineBreaks.count();
    census.longestLeaf = std::max<std::int64_t>(census.longestLeaf, leaf.text.length());
    census.largestArray = std::max<std::int64_t>(census.largestArray, leaf.lineBreaks.count());
    census.height = std::max<std::int64_t>(census.height, depth);
    census.minLeafDepth = first ? depth : std::min<std::int64_t>(census.minLeafDepth, depth);
    first = false;
  };
  visitLeaves(*rope.root(), 0, tally);
  countNodes(*rope.root(), census);
  return census;
}

std::string describeShape(const RopeNode& node, ShapeStyle style) {
  switch (node.kind) {
    case NodeKind::Leaf: {
      const Leaf& leaf = asLeaf(node);
      if (style == ShapeStyle::Texts) return quoted(leaf.text.view());
      return "leaf(" + counts(leaf.text.length(), leaf.lineBreaks.count()) + ")";
    }
    case NodeKind::Binary: {
      const BinaryNode& b = asBinary(node);
      std::string head = style == ShapeStyle::Counts
                             ? "B[" + counts(b.leftChars, b.leftLineBreaks) + "]("
                             : std::string("B(");
      return head + describeShape(*b.left, style) + ", " + describeShape(*b.right, style) + ")";
    }
    case NodeKind::Unary:
      return "U(" + describeShape(*asUnary(node).child, style) + ")";
    case NodeKind::LeafPair: {
      const LeafPair& p = asLeafPair(node);
      return "pair(" + piece(p.text1, p.lineBreaks1, style) + ", " +
             piece(p.text2, p.lineBreaks2, style) + ")";
    }
    case NodeKind::Ternary: {
      const TernaryNode& t = asTernary(node);
      return "T(" + describeShape(*t.first, style) + ", " + describeShape(*t.second, style) + ", " +
             describeShape(*t.third, style) + ")";
    }
  }
  return "?";
}
