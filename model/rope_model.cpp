#include "model/rope_model.h"

#include <utility>

#include "common/failure.h"

namespace rope_model {

using plain_model::add;
using plain_model::countOf;
using plain_model::entryAt;
using plain_model::join;
using plain_model::lengthOf;
using plain_model::slice;
using plain_model::subtract;
using plain_model::tabulate;

NodePtr leaf(Text text, Breaks breaks) {
  auto node = std::make_shared<Node>(Kind::Leaf);
  node->text = std::move(text);
  node->breaks = std::move(breaks);
  return node;
}

NodePtr leafPair(Text t1, Breaks a1, Text t2, Breaks a2) {
  auto node = std::make_shared<Node>(Kind::LeafPair);
  node->text = std::move(t1);
  node->breaks = std::move(a1);
  node->text2 = std::move(t2);
  node->breaks2 = std::move(a2);
  return node;
}

NodePtr binaryWithCounts(std::int32_t chars, std::int32_t entries, NodePtr left, NodePtr right) {
  auto node = std::make_shared<Node>(Kind::Binary);
  node->leftChars = chars;
  node->leftLineBreaks = entries;
  node->a = std::move(left);
  node->b = std::move(right);
  return node;
}

NodePtr unary(NodePtr child) {
  auto node = std::make_shared<Node>(Kind::Unary);
  node->a = std::move(child);
  return node;
}

NodePtr ternary(NodePtr first, NodePtr second, NodePtr third) {
  auto node = std::make_shared<Node>(Kind::Ternary);
  node->a = std::move(first);
  node->b = std::move(second);
  node->c = std::move(third);
  return node;
}

NodePtr emptyRope() { return leaf(plain_model::emptyText(), plain_model::emptyBreaks()); }

Measure measure(const NodePtr& start) {
  Measure m;
  const Node* node = start.get();
  for (;;) {
    switch (node->kind) {
      case Kind::Binary:
        m.chars = add(m.chars, node->leftChars);
        m.entries = add(m.entries, node->leftLineBreaks);
        node = node->b.get();
        break;
      case Kind::Unary: node = node->a.get(); break;
      case Kind::Leaf:
        m.chars = add(m.chars, lengthOf(node->text));
        m.entries = add(m.entries, countOf(node->breaks));
        return m;
      default: raiseAuxConstructor();
    }
  }
}

NodePtr makeBinary(NodePtr left, NodePtr right) {
  const Measure m = measure(left);
  return binaryWithCounts(m.chars, m.entries, std::move(left), std::move(right));
}

std::int32_t splitCount(const Breaks& breaks, std::int32_t p) {
  if (breaks->empty()) return 0;
  std::int32_t lo = 0, hi = subtract(countOf(breaks), 1);
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int32_t entry = entryAt(breaks, mid);
    if (entry == p) return mid;
    if (entry < p)
      lo = add(mid, 1);
    else
      hi = subtract(mid, 1);
  }
  return lo;
}

namespace {

enum class Outcome { Split, Merged, SameShape };

struct Result {
  Outcome outcome;
  NodePtr node;
};

// What a rebuilding step hands up, and the row it took.
struct Rebuilt {
  Result result;
  RebuildRow row;
};

// The text being inserted: s, with its array I of h entries; m its characters.
struct Insertion {
  Text s;
  Breaks breaks;
  std::int32_t m, h;
};

// The fit test: both bounds inclusive.
bool fits(std::int32_t chars, std::int32_t entries) {
  return chars <= LeafCharLimit && entries <= LeafBreakLimit;
}

bool is(const NodePtr& node, Kind kind) { return node->kind == kind; }
// x = U(U(t)).
bool isUnaryOfUnary(const NodePtr& node) {
  return is(node, Kind::Unary) && is(node->a, Kind::Unary);
}

// The arrays of the leaf cases and of a join, each tabulated in one pass from its parts: X ++ Y
// is X's entries, then Y's, each part moved by its own shift.
struct Part {
  const Breaks& from;
  std::int32_t begin, end;  // entries [begin, end) of `from`
  std::int32_t shift;       // added to each
};

Breaks concatenated(std::initializer_list<Part> parts) {
  std::int32_t count = 0;
  for (const Part& part : parts) count = add(count, subtract(part.end, part.begin));
  return tabulate(count, [&](std::int32_t i) {
    for (const Part& part : parts) {
      const std::int32_t length = subtract(part.end, part.begin);
      if (i < length) return add(entryAt(part.from, add(part.begin, i)), part.shift);
      i = subtract(i, length);
    }
    raiseSubscript();  // beyond the parts' entries
  });
}

// `joinLeaves`(x, y): Leaf(x's text ++ y's, x's array ++ (y's array + length of x's text)).
NodePtr joinLeaves(const NodePtr& x, const NodePtr& y) {
  const std::int32_t n = lengthOf(x->text);
  return leaf(join(x->text, y->text), concatenated({{x->breaks, 0, countOf(x->breaks), 0},
                                                    {y->breaks, 0, countOf(y->breaks), n}}));
}

// Two sibling leaves that together pass the fit test.
bool leavesJoin(const NodePtr& x, const NodePtr& y) {
  return is(x, Kind::Leaf) && is(y, Kind::Leaf) &&
         fits(add(lengthOf(x->text), lengthOf(y->text)),
              add(countOf(x->breaks), countOf(y->breaks)));
}

struct LeafResult {
  Result result;
  LeafCase leafCase;
};

// The leaf takes the text, or is divided into a pair or three leaves. T, L: the leaf's text of
// n characters and array of k entries; p the position, b the split count.
LeafResult insertIntoLeaf(const NodePtr& node, std::int32_t position, const Insertion& ins) {
  const Text& t = node->text;
  const Breaks& l = node->breaks;
  const std::int32_t n = lengthOf(t), k = countOf(l);
  const std::int32_t m = ins.m, h = ins.h;
  const Breaks& in = ins.breaks;
  const bool allFits = fits(add(n, m), add(k, h));
  if (position <= 0) {
    // S1: Leaf(s ++ T, I ++ (L + m)); S2: LeafPair(s, I, T, L)
    if (allFits) {
      const Breaks joined = concatenated({{in, 0, h, 0}, {l, 0, k, m}});
      return {{Outcome::SameShape, leaf(join(ins.s, t), joined)}, LeafCase::S1};
    }
    return {{Outcome::Split, leafPair(ins.s, in, t, l)}, LeafCase::S2};
  }
  if (position >= n) {
    // E1: Leaf(T ++ s, L ++ (I + n)); E2: LeafPair(T, L, s, I)
    if (allFits) {
      const Breaks joined = concatenated({{l, 0, k, 0}, {in, 0, h, n}});
      return {{Outcome::SameShape, leaf(join(t, ins.s), joined)}, LeafCase::E1};
    }
    return {{Outcome::Split, leafPair(t, l, ins.s, in)}, LeafCase::E2};
  }
  const std::int32_t p = position;
  const std::int32_t b = splitCount(l, p);
  const Text before = slice(t, 0, p);  // T[0, p)
  const Text after = slice(t, p, n);   // T[p, n)
  if (allFits) {
    // M1: Leaf(T[0,p) ++ s ++ T[p,n), L[0,b) ++ (I + p) ++ (L[b,k) + m))
    const Text head = join(before, ins.s);
    const Breaks joined = concatenated({{l, 0, b, 0}, {in, 0, h, p}, {l, b, k, m}});
    return {{Outcome::SameShape, leaf(join(head, after), joined)}, LeafCase::M1};
  }
  if (fits(add(p, m), add(b, h))) {
    // M2: LeafPair(T[0,p) ++ s, L[0,b) ++ (I + p), T[p,n), L[b,k) - p)
    const Breaks first = concatenated({{l, 0, b, 0}, {in, 0, h, p}});
    const Breaks second = concatenated({{l, b, k, -p}});
    return {{Outcome::Split, leafPair(join(before, ins.s), first, after, second)}, LeafCase::M2};
  }
  if (fits(add(subtract(n, p), m), add(subtract(k, b), h))) {
    // M3: LeafPair(T[0,p), L[0,b), s ++ T[p,n), I ++ (L[b,k) - p + m))
    const Breaks first = concatenated({{l, 0, b, 0}});
    const Breaks second = concatenated({{in, 0, h, 0}, {l, b, k, subtract(m, p)}});
    return {{Outcome::Split, leafPair(before, first, join(ins.s, after), second)}, LeafCase::M3};
  }
  // M4: Ternary(Leaf(T[0,p), L[0,b)), Leaf(s, I), Leaf(T[p,n), L[b,k) - p)), I used as it is
  const Breaks first = concatenated({{l, 0, b, 0}});
  const Breaks third = concatenated({{l, b, k, -p}});
  return {{Outcome::Split, ternary(leaf(before, first), leaf(ins.s, in), leaf(after, third))},
          LeafCase::M4};
}

// The leaves of a pair, as two leaves.
NodePtr firstOf(const NodePtr& pair) { return leaf(pair->text, pair->breaks); }
NodePtr secondOf(const NodePtr& pair) { return leaf(pair->text2, pair->breaks2); }
// A pair absorbed into a `BinaryNode`: its counts are the first leaf's own.
NodePtr binaryOfPair(const NodePtr& pair) {
  return binaryWithCounts(lengthOf(pair->text), countOf(pair->breaks), firstOf(pair),
                          secondOf(pair));
}

// A `BinaryNode` with counts lc/lb and right subtree `right`, whose left subtree became r.
Rebuilt rebuildAfterLeft(std::int32_t lc, std::int32_t lb, const NodePtr& right,
                         const Insertion& ins, const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::SameShape:
      if (leavesJoin(r, right))
        return {{Outcome::Merged, joinLeaves(r, right)}, RebuildRow::LeftJoin};
      // The left subtree gained exactly the inserted text: no measuring.
      return {{Outcome::SameShape, binaryWithCounts(add(lc, ins.m), add(lb, ins.h), r, right)},
              RebuildRow::LeftSameShape};
    case Outcome::Split:
      if (is(r, Kind::LeafPair))
        return {{Outcome::Split, ternary(firstOf(r), secondOf(r), right)},
                RebuildRow::LeftSplitPair};
      if (is(r, Kind::Ternary) && is(right, Kind::Unary))
        return {{Outcome::Split, makeBinary(makeBinary(r->a, r->b), makeBinary(r->c, right->a))},
                RebuildRow::LeftSplitTernaryBesideUnary};
      if (is(r, Kind::Ternary))
        return {{Outcome::Split, ternary(makeBinary(r->a, r->b), unary(r->c), right)},
                RebuildRow::LeftSplitTernary};
      return {{Outcome::Split, makeBinary(r, right)}, RebuildRow::LeftSplitPermanent};
    case Outcome::Merged:
      if (isUnaryOfUnary(r) && is(right, Kind::Binary)) {
        const NodePtr& t1 = r->a->a;
        const NodePtr &x = right->a, &y = right->b;
        if (is(x, Kind::Unary) && is(y, Kind::Binary))  // right = <U(t2), t3>
          return {{Outcome::Merged, unary(makeBinary(makeBinary(t1, x->a), y))},
                  RebuildRow::LeftMergedBesideUnaryBinary};
        if (is(x, Kind::Binary) && is(y, Kind::Unary))  // right = <<x', y'>, U(t4)>
          return {
              {Outcome::Merged, unary(makeBinary(makeBinary(t1, x->a), makeBinary(x->b, y->a)))},
              RebuildRow::LeftMergedBesideBinaryUnary};
        if (is(x, Kind::Binary) && is(y, Kind::Binary))  // keeps U(t1), the child of r
          return {{Outcome::Merged, makeBinary(makeBinary(r->a, x), unary(y))},
                  RebuildRow::LeftMergedBesideBinaryBinary};
      }
      if (is(r, Kind::Unary) && is(right, Kind::Unary))
        return {{Outcome::Merged, unary(makeBinary(r->a, right->a))},
                RebuildRow::LeftMergedBesideUnary};
      return {{Outcome::Merged, makeBinary(r, right)}, RebuildRow::LeftMerged};
  }
  raiseSubscript();  // no such outcome
}

// A `BinaryNode` with left subtree `left`, whose right subtree became r.
Rebuilt rebuildAfterRight(const NodePtr& left, const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::SameShape:
      if (leavesJoin(left, r))
        return {{Outcome::Merged, joinLeaves(left, r)}, RebuildRow::RightJoin};
      return {{Outcome::SameShape, makeBinary(left, r)}, RebuildRow::RightSameShape};
    case Outcome::Split:
      if (is(r, Kind::LeafPair))
        return {{Outcome::Split, ternary(left, firstOf(r), secondOf(r))},
                RebuildRow::RightSplitPair};
      if (is(r, Kind::Ternary) && is(left, Kind::Unary))
        return {{Outcome::Split, makeBinary(makeBinary(left->a, r->a), makeBinary(r->b, r->c))},
                RebuildRow::RightSplitTernaryBesideUnary};
      if (is(r, Kind::Ternary))
        return {{Outcome::Split, ternary(left, unary(r->a), makeBinary(r->b, r->c))},
                RebuildRow::RightSplitTernary};
      return {{Outcome::Split, makeBinary(left, r)}, RebuildRow::RightSplitPermanent};
    case Outcome::Merged:
      if (isUnaryOfUnary(r) && is(left, Kind::Binary)) {
        const NodePtr &x = left->a, &y = left->b;
        if (is(x, Kind::Binary) && is(y, Kind::Binary))  // keeps U(t), the child of r
          return {{Outcome::Merged, makeBinary(unary(x), makeBinary(y, r->a))},
                  RebuildRow::RightMergedBesideBinaryBinary};
        if (is(x, Kind::Binary) && is(y, Kind::Unary))  // the counts cached in `left` are x's
          return {{Outcome::Merged, unary(binaryWithCounts(left->leftChars, left->leftLineBreaks, x,
                                                           makeBinary(y->a, r->a->a)))},
                  RebuildRow::RightMergedBesideBinaryUnary};
        if (is(x, Kind::Unary) && is(y, Kind::Binary))  // left = <U(t1), <t2, t3>>
          return {{Outcome::Merged,
                   unary(makeBinary(makeBinary(x->a, y->a), makeBinary(y->b, r->a->a)))},
                  RebuildRow::RightMergedBesideUnaryBinary};
      }
      return {{Outcome::Merged, makeBinary(left, r)}, RebuildRow::RightMerged};
  }
  raiseSubscript();  // no such outcome
}

// A `UnaryNode` whose child became r.
Rebuilt rebuildUnary(const Result& result) {
  const NodePtr& r = result.node;
  if (result.outcome != Outcome::Split) return {{result.outcome, unary(r)}, RebuildRow::UnaryKeep};
  if (is(r, Kind::LeafPair)) return {{Outcome::Split, binaryOfPair(r)}, RebuildRow::UnarySplitPair};
  if (is(r, Kind::Ternary))
    return {{Outcome::Split, makeBinary(makeBinary(r->a, r->b), unary(r->c))},
            RebuildRow::UnarySplitTernary};
  return {{Outcome::Split, unary(r)}, RebuildRow::UnarySplitPermanent};
}

struct Resolved {
  NodePtr root;
  RebuildRow row;
};

Resolved resolveRoot(const Result& result) {
  const NodePtr& r = result.node;
  switch (result.outcome) {
    case Outcome::Merged:
      if (is(r, Kind::Unary)) return {r->a, RebuildRow::RootMergedUnary};  // loses its unary top
      return {r, RebuildRow::RootMerged};
    case Outcome::Split:
      if (is(r, Kind::LeafPair)) return {binaryOfPair(r), RebuildRow::RootSplitPair};
      if (is(r, Kind::Ternary))
        return {makeBinary(makeBinary(r->a, r->b), unary(r->c)), RebuildRow::RootSplitTernary};
      return {r, RebuildRow::RootSplitPermanent};
    case Outcome::SameShape: return {r, RebuildRow::RootSameShape};
  }
  raiseSubscript();  // no such outcome
}

}  // namespace

// Down by the cached counts to one leaf (a position equal to `leftChars` goes right), then each
// node of the path rebuilt on the way back up, then the root resolved. The path is kept in a
// vector, not on the call stack.
RopeInsertion insertTelling(const NodePtr& root, std::int32_t position, const Text& text,
                            const Breaks& textBreaks) {
  const Insertion ins{text, textBreaks, lengthOf(text), countOf(textBreaks)};
  struct Level {
    const Node* node;
    bool right;  // the path goes on in `b`, the right child of a Binary node
  };
  std::vector<Level> path;
  const NodePtr* at = &root;
  while (!is(*at, Kind::Leaf)) {
    const Node& node = **at;
    if (node.kind == Kind::Binary) {
      const bool right = !(position < node.leftChars);
      path.push_back({&node, right});
      if (right) position = subtract(position, node.leftChars);
      at = right ? &node.b : &node.a;
    } else if (node.kind == Kind::Unary) {
      path.push_back({&node, false});
      at = &node.a;
    } else {
      raiseAuxConstructor();
    }
  }
  RopeInsertion done;
  const LeafResult landed = insertIntoLeaf(*at, position, ins);
  done.leafCase = landed.leafCase;
  Result result = landed.result;
  for (auto level = path.rbegin(); level != path.rend(); ++level) {
    const Node& node = *level->node;
    Rebuilt rebuilt =
        node.kind == Kind::Unary ? rebuildUnary(result)
        : level->right           ? rebuildAfterRight(node.a, result)
                       : rebuildAfterLeft(node.leftChars, node.leftLineBreaks, node.b, ins, result);
    done.rows.push_back(rebuilt.row);
    result = std::move(rebuilt.result);
  }
  Resolved resolved = resolveRoot(result);
  done.rows.push_back(resolved.row);
  done.root = std::move(resolved.root);
  return done;
}

}  // namespace rope_model
