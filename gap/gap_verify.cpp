/*
 * Reads a gap buffer back as pieces in text order and checks its cached totals against its lists.
 * Both jobs rest on one walk that pairs a side's texts with its line-break arrays, starting at the
 * gap. The check goes from list lengths to the left side's totals to single pieces, and returns at
 * the first mismatch, since the later steps rely on the pairing that the first one establishes.
 */
#include "gap/gap_verify.h"

#include <algorithm>

namespace {

template <class Element>
std::int64_t lengthOf(const PersistentList<Element>& list) {
  std::int64_t length = 0;
  for (ListView<Element> v = list.view(); !v.empty(); v = v.rest()) ++length;
  return length;
}

// The pieces of one side, the piece at the gap first.
std::vector<GapPiece> sidePieces(const PersistentList<Text>& texts,
                                 const PersistentList<LineBreaks>& breaks) {
  std::vector<GapPiece> pieces;
  ListView<Text> t = texts.view();
  ListView<LineBreaks> b = breaks.view();
  // Stops at the shorter list, so surplus elements of the longer one are dropped without a sign;
  // `verify` therefore compares the lengths before it calls this.
  for (; !t.empty() && !b.empty(); t = t.rest(), b = b.rest())
    pieces.push_back({t.first(), b.first()});
  return pieces;
}

// Invariants 5 and 6 for one piece; empty when they hold.
std::string checkPiece(const GapPiece& piece, const char* side, std::size_t index) {
  const std::string where = std::string(side) + " piece " + std::to_string(index);
  if (piece.text.empty()) return "invariant 5: " + where + " is empty";
  const auto entries = piece.breaks.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries are offsets within their own piece: with 5 characters, 0 to 4 pass and 5 fails.
    if (entries[i] < 0 || entries[i] >= piece.text.length())
      return "invariant 6: " + where + " has entry " + std::to_string(entries[i]) +
             " outside its " + std::to_string(piece.text.length()) + " characters";
    // Equal neighbours fail too: 2, 7, 7 is reported at entry 2.
    if (i > 0 && entries[i] <= entries[i - 1])
      return "invariant 6: " + where + " is not strictly ascending at entry " + std::to_string(i);
  }
  return {};
}

}  // namespace

std::vector<GapPiece> gapPieces(const GapBuffer& buffer) {
  std::vector<GapPiece> pieces = sidePieces(buffer.leftTexts, buffer.leftBreaks);
  // The left lists start at the gap, so pieces A, B, C before it are read as C, B, A and must be
  // turned round; the right lists already run in text order.
  std::reverse(pieces.begin(), pieces.end());
  std::vector<GapPiece> right = sidePieces(buffer.rightTexts, buffer.rightBreaks);
  pieces.insert(pieces.end(), right.begin(), right.end());
  return pieces;
}

std::string gapText(const GapBuffer& buffer) { return gapText(gapPieces(buffer)); }

std::string gapText(std::span<const GapPiece> pieces) {
  std::string text;
  for (const GapPiece& piece : pieces) text.append(piece.text.view());
  return text;
}

std::int64_t piecesBeforeGap(const GapBuffer& buffer) { return lengthOf(buffer.leftTexts); }
std::int64_t piecesAfterGap(const GapBuffer& buffer) { return lengthOf(buffer.rightTexts); }

std::string verify(const GapBuffer& buffer) {
  if (lengthOf(buffer.leftTexts) != lengthOf(buffer.leftBreaks))
    return "invariant 1: leftTexts has " + std::to_string(lengthOf(buffer.leftTexts)) +
           " elements, leftBreaks " + std::to_string(lengthOf(buffer.leftBreaks));
  if (lengthOf(buffer.rightTexts) != lengthOf(buffer.rightBreaks))
    return "invariant 1: rightTexts has " + std::to_string(lengthOf(buffer.rightTexts)) +
           " elements, rightBreaks " + std::to_string(lengthOf(buffer.rightBreaks));
  const std::vector<GapPiece> left = sidePieces(buffer.leftTexts, buffer.leftBreaks);
  // Summed in 64 bits, so that an oversized total shows as a mismatch instead of wrapping round to
  // a matching value.
  std::int64_t characters = 0, entries = 0;
  for (const GapPiece& piece : left) {
    characters += piece.text.length();
    entries += piece.breaks.count();
  }
  if (characters != buffer.cursor)
    return "invariant 2: cursor is " + std::to_string(buffer.cursor) + ", the left texts hold " +
           std::to_string(characters) + " characters";
  if (entries != buffer.lineCount)
    return "invariant 3: lineCount is " + std::to_string(buffer.lineCount) +
           ", the left arrays hold " + std::to_string(entries) + " entries";
  // The index reported counts away from the gap: left piece 0 is the one just before it, not the
  // first of the text.
  for (std::size_t i = 0; i < left.size(); ++i)
    if (std::string broken = checkPiece(left[i], "left", i); !broken.empty()) return broken;
  // No total is compared for this side, because `cursor` and `lineCount` cover only what lies
  // before the gap.
  const std::vector<GapPiece> right = sidePieces(buffer.rightTexts, buffer.rightBreaks);
  for (std::size_t i = 0; i < right.size(); ++i)
    if (std::string broken = checkPiece(right[i], "right", i); !broken.empty()) return broken;
  return {};
}
