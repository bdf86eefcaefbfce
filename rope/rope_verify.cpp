/*
 * Checks a rope against its structural rules and reads it back as text, as a list of leaves, as
 * figures or as a one-line drawing. The check visits nodes in post-order with one frame per open
 * node, because a binary node can be judged only once its left subtree has been totalled. The
 * readers need nothing back from a subtree, so a plain stack of pending nodes serves them:
 * `visitLeaves` feeds the text, the leaf list and the leaf figures, and `countNodes` adds the
 * inner nodes to the same census. These walks only read the tree.
 */
#include "rope/rope_verify.h"

#include <algorithm>
#include <initializer_list>

namespace {

// What a subtree holds, in 64 bits, so that sums over many leaves have room beyond the 32-bit
// counts of a single one.
struct Totals {
  std::int64_t chars = 0;
  std::int64_t entries = 0;
};

// Walks the whole tree and keeps the first broken rule: each subtree in text order, then the
// node's own cached counts against what its left subtree holds. The path from the root sits on
// the heap, so a rope of any height is walked with a small stack.
class Verifier {
 public:
  // Empty while no rule has failed; setting it also ends the loop in `walk`.
  std::string broken;

  // Each turn looks at the top frame: its node either enters the next child or, with its children
  // done, leaves its totals in `returned`, where the parent finds them on its next turn. With 5/1
  // in the left subtree and 3/0 in the right, a binary node must have cached 5/1, and it hands up
  // 8/1.
  void walk(const RopeNode& root) {
    enter(root, "");
    Totals returned;  // what the subtree just left holds
    while (!stack_.empty() && broken.empty()) {
      Frame& frame = stack_.back();
      const RopeNode& node = *frame.node;
      switch (node.kind) {
        case NodeKind::Leaf:
          returned = checkLeaf(asLeaf(node));
          leave();
          continue;
        case NodeKind::Unary:
          // The stage moves on before `enter`, whose push may reallocate `stack_` and leave
          // `frame` dangling.
          if (frame.stage++ == 0) {
            enter(*asUnary(node).child, ".child");
          } else {
            // `returned` still holds the child's totals and goes up unchanged, as a unary node
            // adds no text.
            leave();
          }
          continue;
        case NodeKind::Binary: {
          const BinaryNode& binary = asBinary(node);
          const int stage = frame.stage++;
          if (stage == 0) {
            enter(*binary.left, ".left");
          } else if (stage == 1) {
            // The right subtree will overwrite `returned`, so the left totals are put into the
            // frame first.
            frame.left = returned;
            enter(*binary.right, ".right");
          } else {
            const Totals left = frame.left;
            // Compared before `leave`, while `path_` still names this node. The right totals have
            // no cached counterpart here and are only added to the sum.
            if (binary.leftChars != left.chars || binary.leftLineBreaks != left.entries)
              fail("cached counts " + std::to_string(binary.leftChars) + "/" +
                   std::to_string(binary.leftLineBreaks) + " but the left subtree holds " +
                   std::to_string(left.chars) + "/" + std::to_string(left.entries));
            returned = {left.chars + returned.chars, left.entries + returned.entries};
            leave();
          }
          continue;
        }
        case NodeKind::LeafPair:
        case NodeKind::Ternary:
          break;
      }
      // Reached only through the `break` above, since the other cases continue. The children of a
      // temporary node are not entered.
      fail("a temporary node");
    }
  }

 private:
  struct Frame {
    const RopeNode* node;
    std::size_t pathLength;  // of the parent's path, given back when the node is left
    int stage = 0;           // children entered so far
    Totals left;             // a binary node's left subtree, once walked
  };
  std::vector<Frame> stack_;
  std::string path_ = "root";

  void enter(const RopeNode& node, const char* step) {
    // The length is taken before the step is appended: entering "root.left" stores 4, the length
    // of "root", and `leave` cuts the path back to that.
    stack_.push_back({&node, path_.size(), 0, {}});
    path_ += step;
  }
  void leave() {
    path_.resize(stack_.back().pathLength);
    stack_.pop_back();
  }

  void fail(const std::string& rule) {
    if (broken.empty()) broken = path_ + ": " + rule;
  }

  // The entries are tested first, because the second loop counts on them being in range and
  // ascending. The zero totals returned after a failure are never compared, as `walk` stops once
  // `broken` is set.
  Totals checkLeaf(const Leaf& leaf) {
    const std::string_view text = leaf.text.view();
    const std::int32_t count = leaf.lineBreaks.count();
    const std::int32_t* entries = leaf.lineBreaks.data();
    std::int32_t next = 0;  // the first entry not yet matched to a character
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t e = entries[i];
      // This has to precede the read of `text[e]` below, which has no bounds check of its own.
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
    // Text and entries advance together, so the pass is linear. Only a carriage return must have
    // an entry: "a\r\nb" with the single entry 1 passes, although the line feed at 2 has none.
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

// Every leaf in text order with its depth; temporary nodes are skipped. The nodes still to visit
// wait on the heap, the next one last.
template <class Visit>
void visitLeaves(const RopeNode& root, Visit& visit) {
  struct Pending {
    const RopeNode* node;
    std::int32_t depth;
  };
  std::vector<Pending> pending{{&root, 0}};
  while (!pending.empty()) {
    // Copied rather than referenced, because `pop_back` destroys the element before the node is
    // used.
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->kind) {
      case NodeKind::Leaf:
        visit(asLeaf(*node), depth);
        break;
      case NodeKind::Unary:
        pending.push_back({asUnary(*node).child.get(), depth + 1});
        break;
      case NodeKind::Binary:
        // The right child goes in first so that the left one comes out first, which keeps the text
        // order.
        pending.push_back({asBinary(*node).right.get(), depth + 1});
        pending.push_back({asBinary(*node).left.get(), depth + 1});
        break;
      case NodeKind::LeafPair:
      case NodeKind::Ternary:
        break;
    }
  }
}

// Leaves are left to the tally in `takeCensus`, and the visiting order does not matter here.
// Unlike `visitLeaves`, this walk goes on below a `Ternary`, so inner nodes under one are counted
// while the leaves there are not.
void countNodes(const RopeNode& root, RopeCensus& census) {
  std::vector<const RopeNode*> pending{&root};
  while (!pending.empty()) {
    const RopeNode& node = *pending.back();
    pending.pop_back();
    switch (node.kind) {
      case NodeKind::Leaf:
        break;
      case NodeKind::Unary:
        ++census.unaryNodes;
        // Counts adjacent pairs, not chains: three unary nodes in a row above a leaf add 2.
        if (asUnary(node).child.kind() == NodeKind::Unary) ++census.unaryWithUnaryChild;
        pending.push_back(asUnary(node).child.get());
        break;
      case NodeKind::Binary:
        ++census.binaryNodes;
        pending.push_back(asBinary(node).left.get());
        pending.push_back(asBinary(node).right.get());
        break;
      case NodeKind::LeafPair:
        ++census.temporaryNodes;
        break;
      case NodeKind::Ternary:
        ++census.temporaryNodes;
        pending.push_back(asTernary(node).first.get());
        pending.push_back(asTernary(node).second.get());
        pending.push_back(asTernary(node).third.get());
        break;
    }
  }
}

// Line breaks are escaped so that a description stays on one line; other characters are copied as
// they are.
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
  // Named, because `visitLeaves` takes its visitor by non-const reference and a temporary would
  // not bind.
  auto append = [&](const Leaf& leaf, std::int32_t) { text += leaf.text.view(); };
  visitLeaves(*rope.root(), append);
  return text;
}

std::string ropeText(std::span<const LeafView> leaves) {
  std::string text;
  for (const LeafView& leaf : leaves) text.append(leaf.text.view());
  return text;
}

std::vector<LeafView> ropeLeaves(const LineRope& rope) {
  std::vector<LeafView> leaves;
  auto add = [&](const Leaf& leaf, std::int32_t depth) {
    leaves.push_back({leaf.text, leaf.lineBreaks, depth});
  };
  visitLeaves(*rope.root(), add);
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
    // The first leaf sets the minimum outright; taken against the initial 0, depths 3 and 2 would
    // give 0 instead of 2.
    census.minLeafDepth = first ? depth : std::min<std::int64_t>(census.minLeafDepth, depth);
    first = false;
  };
  visitLeaves(*rope.root(), tally);
  countNodes(*rope.root(), census);
  return census;
}

// Written left to right: what is still to write waits on the heap, the next part last, either a
// node to describe or the punctuation that follows one.
std::string describeShape(const RopeNode& root, ShapeStyle style) {
  struct Part {
    const RopeNode* node;  // null for `literal`
    const char* literal;
  };
  std::string out;
  std::vector<Part> parts{{&root, nullptr}};
  auto then = [&parts](std::initializer_list<const RopeNode*> children) {
    // The children in order, ", " between them and ")" after the last.
    parts.push_back({nullptr, ")"});
    // Pushed back to front, since the last part pushed is written first: for children a and b the
    // stack receives ")", b, ", ", a and so yields "a, b)".
    for (auto child = children.end(); child != children.begin();) {
      parts.push_back({*--child, nullptr});
      if (child != children.begin()) parts.push_back({nullptr, ", "});
    }
  };
  while (!parts.empty()) {
    const Part part = parts.back();
    parts.pop_back();
    if (part.node == nullptr) {
      out += part.literal;
      continue;
    }
    const RopeNode& node = *part.node;
    switch (node.kind) {
      case NodeKind::Leaf: {
        const Leaf& leaf = asLeaf(node);
        if (style == ShapeStyle::Texts) {
          out += quoted(leaf.text.view());
        } else {
          out += "leaf(" + counts(leaf.text.length(), leaf.lineBreaks.count()) + ")";
        }
        break;
      }
      case NodeKind::Binary: {
        const BinaryNode& b = asBinary(node);
        // Only the opening is written now; `then` queues the children and the closing bracket
        // behind it.
        out += style == ShapeStyle::Counts ? "B[" + counts(b.leftChars, b.leftLineBreaks) + "]("
                                           : std::string("B(");
        then({b.left.get(), b.right.get()});
        break;
      }
      case NodeKind::Unary:
        out += "U(";
        then({asUnary(node).child.get()});
        break;
      case NodeKind::LeafPair: {
        const LeafPair& p = asLeafPair(node);
        // Written whole, because a pair holds its two texts directly and has no child nodes to
        // queue.
        out += "pair(" + piece(p.text1, p.lineBreaks1, style) + ", " +
               piece(p.text2, p.lineBreaks2, style) + ")";
        break;
      }
      case NodeKind::Ternary: {
        const TernaryNode& t = asTernary(node);
        out += "T(";
        then({t.first.get(), t.second.get(), t.third.get()});
        break;
      }
    }
  }
  return out;
}
