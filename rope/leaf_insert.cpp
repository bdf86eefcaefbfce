/*
 * Builds the new texts and line-break arrays for insertions at either end of a leaf and for those
 * that divide it. The functions only read the leaf and the insertion. `insertIntoLeaf` has already
 * run the fit tests and, for a cut, counted `b`, so nothing here tests a size again.
 */
#include "rope/leaf_insert.h"

namespace leaf_detail {

LeafContent joinedAtStart(const Leaf& leaf, const Insertion& ins) {
  Text text = joinTexts(ins.text, leaf.text);
  // The leaf's entries move up by the length of s: with s = "ab\n" (entry 2) and leaf "x\ny"
  // (entry 1), the result holds 2 and 1 + 3 = 4.
  LineBreaks breaks =
      joinBreakRuns(wholeBreaks(ins.textBreaks, 0), wholeBreaks(leaf.lineBreaks, ins.chars));
  return {std::move(text), std::move(breaks)};
}

LeafContent joinedAtEnd(const Leaf& leaf, const Insertion& ins) {
  Text text = joinTexts(leaf.text, ins.text);
  LineBreaks breaks = joinBreakRuns(wholeBreaks(leaf.lineBreaks, 0),
                                    wholeBreaks(ins.textBreaks, leaf.text.length()));
  return {std::move(text), std::move(breaks)};
}

NodeRef pairAtStart(const Leaf& leaf, const Insertion& ins) {
  // No entry is shifted, since each piece stays a leaf of its own and its array already counts
  // from its own start.
  return makeLeafPair(ins.text, ins.textBreaks, leaf.text, leaf.lineBreaks);
}

NodeRef pairAtEnd(const Leaf& leaf, const Insertion& ins) {
  return makeLeafPair(leaf.text, leaf.lineBreaks, ins.text, ins.textBreaks);
}

NodeRef splitJoiningBefore(const Leaf& leaf, std::int32_t p, std::int32_t b,
                                const Insertion& ins) {
  const Text& t = leaf.text;
  const LineBreaks& l = leaf.lineBreaks;
  // T[0, p) ++ s straight from the leaf: the cut part alone is never kept.
  Text text1 = joinTextList({TextRun::slice(t, 0, p), TextRun::whole(ins.text)});
  // Needs `b` to be the count of entries below `p`: those keep their offsets, and the entries of s
  // follow from `p` on, so the array stays ascending.
  LineBreaks breaks1 = joinBreakRuns(breakRun(l, 0, b, 0), wholeBreaks(ins.textBreaks, p));
  Text text2 = sliceText(t, p, t.length() - p);
  LineBreaks breaks2 = joinBreakRuns(breakRun(l, b, l.count() - b, -p));
  return makeLeafPair(std::move(text1), std::move(breaks1), std::move(text2), std::move(breaks2));
}

// With p = 5 and m = 3, a leaf entry 7 becomes 7 + (3 - 5) = 5: two characters past the cut, after
// the three of s.
NodeRef splitJoiningAfter(const Leaf& leaf, std::int32_t p, std::int32_t b,
                               const Insertion& ins) {
  const Text& t = leaf.text;
  const LineBreaks& l = leaf.lineBreaks;
  Text text1 = sliceText(t, 0, p);
  LineBreaks breaks1 = joinBreakRuns(breakRun(l, 0, b, 0));
  // s ++ T[p, n) straight from the leaf: the cut part alone is never kept.
  Text text2 = joinTextList({TextRun::whole(ins.text), TextRun::slice(t, p, t.length() - p)});
  // Each entry at or after the cut loses the p characters before it and gains the m before it.
  LineBreaks breaks2 = joinBreakRuns(wholeBreaks(ins.textBreaks, 0),
                                     breakRun(l, b, l.count() - b, checkedSub(ins.chars, p)));
  return makeLeafPair(std::move(text1), std::move(breaks1), std::move(text2), std::move(breaks2));
}

NodeRef splitIntoThree(const Leaf& leaf, std::int32_t p, std::int32_t b,
                            const Insertion& ins) {
  const Text& t = leaf.text;
  const LineBreaks& l = leaf.lineBreaks;
  NodeRef before = makeLeaf(sliceText(t, 0, p), joinBreakRuns(breakRun(l, 0, b, 0)));
  NodeRef inserted = makeLeaf(ins.text, ins.textBreaks);
  // A break exactly at the cut is not among the first `b`, so it lands here as entry 0.
  NodeRef after =
      makeLeaf(sliceText(t, p, t.length() - p), joinBreakRuns(breakRun(l, b, l.count() - b, -p)));
  return makeTernary(std::move(before), std::move(inserted), std::move(after));
}

}  // namespace leaf_detail
