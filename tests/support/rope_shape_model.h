// A plain model of the line rope's shape, for tests: its nodes of five kinds, with the leaves'
// texts and arrays and the cached counts, built by the insertion and rebuilding rules alone.
//
// It shares no code with the rope: a node is one tagged struct of std::string, std::vector and
// std::shared_ptr fields, the descent keeps the insertion's one path in a vector and rebuilds it
// bottom-up, each rebuilding step is its table written out row by row in order, and every array
// is written out entry by entry. Nothing here is fast; it only has to be right.
//
// Nodes are immutable: `insert` returns a new root that shares every untouched subtree with the
// old one. Freeing a model never recurses: a node hands its children to a loop (see ~Node).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rope_model {

// A leaf built by joining texts holds at most this many characters...
inline constexpr std::int64_t LeafCharLimit = 1024;
// ...and at most this many line-break entries; both bounds are inclusive.
inline constexpr std::int64_t LeafBreakLimit = 128;

enum class Kind { Leaf, Binary, Unary, LeafPair, Ternary };

struct Node;
using NodePtr = std::shared_ptr<const Node>;
using Breaks = std::vector<std::int32_t>;

struct Node {
  Kind kind;
  // Leaf: text and breaks. LeafPair: text and breaks, then text2 and breaks2.
  std::string text, text2;
  Breaks breaks, breaks2;
  // Binary: the characters and entries of `a`, its left subtree.
  std::int32_t leftChars = 0, leftLineBreaks = 0;
  // Binary: a left, b right. Unary: a the child. Ternary: a, b, c in text order.
  NodePtr a, b, c;

  explicit Node(Kind k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // A subtree is freed by a loop with its own stack: each node whose last owner leaves gives
  // its children to the loop first, so no destructor runs inside another.
  ~Node() {
    std::vector<NodePtr> pending;
    for (NodePtr* child : {&a, &b, &c})
      if (*child) pending.push_back(std::move(*child));
    while (!pending.empty()) {
      NodePtr node = std::move(pending.back());
      pending.pop_back();
      if (node.use_count() != 1) continue;    // others hold it still
      Node& last = const_cast<Node&>(*node);  // nobody else sees it any more
      for (NodePtr* child : {&last.a, &last.b, &last.c})
        if (*child) pending.push_back(std::move(*child));
    }
  }
};

inline NodePtr leaf(std::string text, Breaks breaks) {
  auto node = std::make_shared<Node>(Kind::Leaf);
  node->text = std::move(text);
  node->breaks = std::move(breaks);
  return node;
}
inline NodePtr leafPair(std::string t1, Breaks a1, std::string t2, Breaks a2) {
  auto node = std::make_shared<Node>(Kind::LeafPair);
  node->text = std::move(t1);
  node->breaks = std::move(a1);
  node->text2 = std::move(t2);
  node->breaks2 = std::move(a2);
  return node;
}
// A `BinaryNode` with the counts given, which must be those of `left`.
inline NodePtr binaryWithCounts(std::int64_t chars, std::int64_t entries, NodePtr left,
                                NodePtr right) {
  auto node = std::make_shared<Node>(Kind::Binary);
  node->leftChars = static_cast<std::int32_t>(chars);
  node->leftLineBreaks = static_cast<std::int32_t>(entries);
  node->a = std::move(left);
  node->b = std::move(right);
  return node;
}
inline NodePtr unary(NodePtr child) {
  auto node = std::make_shared<Node>(Kind::Unary);
  node->a = std::move(child);
  return node;
}
inline NodePtr ternary(NodePtr first, NodePtr second, NodePtr third) {
  auto node = std::make_shared<Node>(Kind::Ternary);
  node->a = std::move(first);
  node->b = std::move(second);
  node->c = std::move(third);
  return node;
}

// The empty rope: one leaf with the empty text.
inline NodePtr emptyRope() { return leaf({}, {}); }

// A temporary node where only permanent ones may be.
struct AuxConstructor : std::logic_error {
  AuxConstructor() : std::logic_error("a temporary node where a permanent one belongs") {}
};

struct Measure {
  std::int64_t chars = 0, entries = 0;
};

// The characters and entries of a node, down its right-hand spine by the cached counts.
inline Measure measure(const NodePtr& start) {
  Measure m;
  const Node* node = start.get();
  for (;;) {
    if (node->kind == Kind::Binary) {
      m.chars += node->leftChars;
      m.entries += node->leftLineBreaks;
      node = node->b.get();
    } else if (node->kind == Kind::Unary) {
      node = node->a.get();
    } else if (node->kind == Kind::Leaf) {
      m.chars += static_cast<std::int64_t>(node->text.size());
      m.entries += static_cast<std::int64_t>(node->breaks.size());
      return m;
    } else {
      throw AuxConstructor();
    }
  }
}

// B(x, y): a `BinaryNode` whose counts are measured from `left`.
inline NodePtr makeBinary(NodePtr left, NodePtr right) {
  const Measure m = measure(left);
  return binaryWithCounts(m.chars, m.entries, std::move(left), std::move(right));
}

enum class Outcome { Split, Merged, SameShape };

struct Result {
  Outcome outcome;
  NodePtr node;
};

// The text being inserted: s, with its array I.
struct Insertion {
  const std::string& s;
  const Breaks& breaks;
  std::int64_t m() const { return static_cast<std::int64_t>(s.size()); }
  std::int64_t h() const { return static_cast<std::int64_t>(breaks.size()); }
};

namespace detail {

inline bool fits(std::int64_t chars, std::int64_t entries) {
  return chars <= LeafCharLimit && entries <= LeafBreakLimit;
}

inline bool is(const NodePtr& node, Kind kind) { return node->kind == kind; }
// x = U(U(t)).
inline bool isUnaryOfUnary(const NodePtr& node) {
  return is(node, Kind::Unary) && is(node->a, Kind::Unary);
}

// X[from, to) moved by `shift`, appended to `out`.
inline void appendShifted(Breaks& out, const Breaks& x, std::size_t from, std::size_t to,
                          std::int64_t shift) {
  for (std::size_t i = from; i < to; ++i) out.push_back(static_cast<std::int32_t>(x[i] + shift));
}
inline Breaks shifted(const Breaks& x, std::size_t from, std::size_t to, std::int64_t shift) {
  Breaks out;
  appendShifted(out, x, from, to, shift);
  return out;
}
// X ++ (Y + shift).
inline Breaks concat(const Breaks& x, const Breaks& y, std::int64_t shift) {
  Breaks out = x;
  appendShifted(out, y, 0, y.size(), shift);
  return out;
}

// The number of entries less than p: a break that starts at the cut goes with the second part.
inline std::size_t splitCount(const Breaks& breaks, std::int64_t p) {
  std::size_t b = 0;
  while (b < breaks.size() && breaks[b] < p) ++b;
  return b;
}

inline NodePtr joinLeaves(const NodePtr& x, const NodePtr& y) {
  return leaf(x->text + y->text,
              concat(x->breaks, y->breaks, static_cast<std::int64_t>(x->text.size())));
}
inline bool leavesJoin(const NodePtr& x, const NodePtr& y) {
  return is(x, Kind::Leaf) && is(y, Kind::Leaf) &&
         fits(static_cast<std::int64_t>(x->text.size() + y->text.size()),
              static_cast<std::int64_t>(x->breaks.size() + y->breaks.size()));
}

// The leaf takes the text, or is divided into a pair or three leaves.
inline Result insertIntoLeaf(const NodePtr& node, std::int64_t position, const Insertion& ins) {
  const std::string& t = node->text;
  const Breaks& l = node->breaks;
  const std::int64_t n = static_cast<std::int64_t>(t.size());
  const std::int64_t k = static_cast<std::int64_t>(l.size());
  const std::int64_t m = ins.m(), h = ins.h();
  if (position <= 0) {
    if (fits(n + m, k + h))  // S1
      return {Outcome::SameShape, leaf(ins.s + t, concat(ins.breaks, l, m))};
    return {Outcome::Split, leafPair(ins.s, ins.breaks, t, l)};  // S2
  }
  if (position >= n) {
    if (fits(n + m, k + h))  // E1
      return {Outcome::SameShape, leaf(t + ins.s, concat(l, ins.breaks, n))};
    return {Outcome::Split, leafPair(t, l, ins.s, ins.breaks)};  // E2
  }
  const std::int64_t p = position;
  const std::size_t b = splitCount(l, p);
  const std::string before = t.substr(0, static_cast<std::size_t>(p));
  const std::string after = t.substr(static_cast<std::size_t>(p));
  const std::int64_t bs = static_cast<std::int64_t>(b);
  if (fits(n + m, k + h)) {  // M1
    Breaks breaks = shifted(l, 0, b, 0);
    appendShifted(breaks, ins.breaks, 0, ins.breaks.size(), p);
    appendShifted(breaks, l, b, l.size(), m);
    return {Outcome::SameShape, leaf(before + ins.s + after, std::move(breaks))};
  }
  if (fits(p + m, bs + h))  // M2
    return {Outcome::Split, leafPair(before + ins.s, concat(shifted(l, 0, b, 0), ins.breaks, p),
                                     after, shifted(l, b, l.size(), -p))};
  if (fits((n - p) + m, (k - bs) + h))  // M3
    return {Outcome::Split, leafPair(before, shifted(l, 0, b, 0), ins.s + after,
                                     concat(ins.breaks, shifted(l, b, l.size(), -p), m))};
  return {Outcome::Split, ternary(leaf(before, shifted(l, 0, b, 0)), leaf(ins.s, ins.breaks),
                                  leaf(after, shifted(l, b, l.size(), -p)))};  // M4
}

// The leaves of a pair, as two leaves.
inline NodePtr firstOf(const NodePtr& pair) { return leaf(pair->text, pair->breaks); }
inline NodePtr secondOf(const NodePtr& pair) { return leaf(pair->text2, pair->breaks2); }
// A pair absorbed into a `BinaryNode`: its counts are the first leaf's own.
inline NodePtr binaryOfPair(const NodePtr& pair) {
  return binaryWithCounts(static_cast<std::int64_t>(pair->text.size()),
                          static_cast<std::int64_t>(pair->breaks.size()), firstOf(pair),
                          secondOf(pair));
}

// A `BinaryNode` ⟨lc/lb; left, right⟩ whose left subtree became r.
inline Result rebuildAfterLeft(std::int64_t lc, std::int64_t lb, const NodePtr& right,
                               const Insertion& ins, const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::SameShape:
      if (leavesJoin(r, right)) return {Outcome::Merged, joinLeaves(r, right)};
      // The left subtree gained exactly the inserted text: no measuring.
      return {Outcome::SameShape, binaryWithCounts(lc + ins.m(), lb + ins.h(), r, right)};
    case Outcome::Split:
      if (is(r, Kind::LeafPair)) return {Outcome::Split, ternary(firstOf(r), secondOf(r), right)};
      if (is(r, Kind::Ternary) && is(right, Kind::Unary))
        return {Outcome::Split, makeBinary(makeBinary(r->a, r->b), makeBinary(r->c, right->a))};
      if (is(r, Kind::Ternary))
        return {Outcome::Split, ternary(makeBinary(r->a, r->b), unary(r->c), right)};
      return {Outcome::Split, makeBinary(r, right)};
    case Outcome::Merged:
      if (isUnaryOfUnary(r) && is(right, Kind::Binary)) {
        const NodePtr& t1 = r->a->a;
        const NodePtr &x = right->a, &y = right->b;
        if (is(x, Kind::Unary) && is(y, Kind::Binary))
          return {Outcome::Merged, unary(makeBinary(makeBinary(t1, x->a), y))};
        if (is(x, Kind::Binary) && is(y, Kind::Unary))
          return {Outcome::Merged, unary(makeBinary(makeBinary(t1, x->a), makeBinary(x->b, y->a)))};
        if (is(x, Kind::Binary) && is(y, Kind::Binary))  // keeps U(t1), the child of r
          return {Outcome::Merged, makeBinary(makeBinary(r->a, x), unary(y))};
      }
      if (is(r, Kind::Unary) && is(right, Kind::Unary))
        return {Outcome::Merged, unary(makeBinary(r->a, right->a))};
      return {Outcome::Merged, makeBinary(r, right)};
  }
  throw std::logic_error("no outcome");
}

// A `BinaryNode` ⟨left, right⟩ whose right subtree became r.
inline Result rebuildAfterRight(const NodePtr& left, const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::SameShape:
      if (leavesJoin(left, r)) return {Outcome::Merged, joinLeaves(left, r)};
      return {Outcome::SameShape, makeBinary(left, r)};
    case Outcome::Split:
      if (is(r, Kind::LeafPair)) return {Outcome::Split, ternary(left, firstOf(r), secondOf(r))};
      if (is(r, Kind::Ternary) && is(left, Kind::Unary))
        return {Outcome::Split, makeBinary(makeBinary(left->a, r->a), makeBinary(r->b, r->c))};
      if (is(r, Kind::Ternary))
        return {Outcome::Split, ternary(left, unary(r->a), makeBinary(r->b, r->c))};
      return {Outcome::Split, makeBinary(left, r)};
    case Outcome::Merged:
      if (isUnaryOfUnary(r) && is(left, Kind::Binary)) {
        const NodePtr &x = left->a, &y = left->b;
        if (is(x, Kind::Binary) && is(y, Kind::Binary))  // keeps U(t), the child of r
          return {Outcome::Merged, makeBinary(unary(x), makeBinary(y, r->a))};
        if (is(x, Kind::Binary) && is(y, Kind::Unary))  // the counts cached in `left` are x's
          return {Outcome::Merged, unary(binaryWithCounts(left->leftChars, left->leftLineBreaks, x,
                                                          makeBinary(y->a, r->a->a)))};
        if (is(x, Kind::Unary) && is(y, Kind::Binary))
          return {Outcome::Merged,
                  unary(makeBinary(makeBinary(x->a, y->a), makeBinary(y->b, r->a->a)))};
      }
      return {Outcome::Merged, makeBinary(left, r)};
  }
  throw std::logic_error("no outcome");
}

inline Result rebuildUnary(const Result& result) {
  const NodePtr& r = result.node;
  if (result.outcome != Outcome::Split) return {result.outcome, unary(r)};
  if (is(r, Kind::LeafPair)) return {Outcome::Split, binaryOfPair(r)};
  if (is(r, Kind::Ternary))
    return {Outcome::Split, makeBinary(makeBinary(r->a, r->b), unary(r->c))};
  return {Outcome::Split, unary(r)};
}

// Down by the cached counts to one leaf (a position equal to `leftChars` goes right), and each
// node of the path rebuilt on the way back up. The path is kept in a vector, not on the call
// stack: the rules can make a rope about as high as it has leaves.
inline Result insertInto(const NodePtr& root, std::int64_t position, const Insertion& ins) {
  struct Level {
    const Node* node;
    bool right;  // the path goes on in `b`, the right child of a Binary node
  };
  std::vector<Level> path;
  const NodePtr* at = &root;
  while ((*at)->kind != Kind::Leaf) {
    const Node& node = **at;
    if (node.kind == Kind::Binary) {
      const bool right = !(position < node.leftChars);
      path.push_back({&node, right});
      if (right) position -= node.leftChars;
      at = right ? &node.b : &node.a;
    } else if (node.kind == Kind::Unary) {
      path.push_back({&node, false});
      at = &node.a;
    } else {
      throw AuxConstructor();
    }
  }
  Result result = insertIntoLeaf(*at, position, ins);
  for (auto level = path.rbegin(); level != path.rend(); ++level) {
    const Node& node = *level->node;
    if (node.kind == Kind::Unary)
      result = rebuildUnary(result);
    else if (level->right)
      result = rebuildAfterRight(node.a, result);
    else
      result = rebuildAfterLeft(node.leftChars, node.leftLineBreaks, node.b, ins, result);
  }
  return result;
}

inline NodePtr resolveRoot(const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::Merged: return is(r, Kind::Unary) ? r->a : r;  // the root loses its unary top
    case Outcome::Split:
      if (is(r, Kind::LeafPair)) return binaryOfPair(r);
      if (is(r, Kind::Ternary)) return makeBinary(makeBinary(r->a, r->b), unary(r->c));
      return r;
    case Outcome::SameShape: return r;
  }
  throw std::logic_error("no outcome");
}

}  // namespace detail

// The rope with `text` (non-empty, `breaks` its array) inserted before `position`.
[[nodiscard]] inline NodePtr insert(const NodePtr& root, std::int32_t position,
                                    const std::string& text, const Breaks& breaks) {
  const Insertion ins{text, breaks};
  return detail::resolveRoot(detail::insertInto(root, position, ins));
}

}  // namespace rope_model
