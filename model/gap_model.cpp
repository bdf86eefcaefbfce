#include "model/gap_model.h"

#include <utility>

#include "common/failure.h"

namespace gap_model {

using plain_model::add;
using plain_model::countOf;
using plain_model::lengthOf;
using plain_model::subtract;

namespace {

// The join test of A and B, B's text to follow A's; both bounds inclusive.
bool joinable(const Piece& a, const Piece& b) {
  return add(lengthOf(a.text), lengthOf(b.text)) <= JoinCharLimit &&
         add(countOf(a.breaks), countOf(b.breaks)) <= JoinBreakLimit;
}

// One insertion under way: the new piece (the text and its array) and what was done so far.
struct Inserting {
  Piece piece;
  std::int32_t n, t;  // the text's characters and entries
  std::vector<GapEvent> events;

  void took(GapPath path) { events.push_back({.what = GapEvent::What::Path, .path = path}); }

  Breaks assembled(std::int32_t count, const BreakRecipe& recipe) {
    events.push_back({.what = GapEvent::What::Assembly, .recipe = recipe.kind, .count = count});
    return assembleBreaks(count, recipe);
  }

  // The joined piece A + B: the texts joined, the array by Concat.
  Piece joined(const Piece& a, const Piece& b) {
    return {plain_model::join(a.text, b.text),
            assembled(add(countOf(a.breaks), countOf(b.breaks)),
                      concat(a.breaks, b.breaks, lengthOf(a.text)))};
  }
};

// The pieces at the gap, each side's two lists pushed, popped or replaced together.
Piece firstLeft(const Buffer& b) { return {b.leftTexts.first(), b.leftBreaks.first()}; }
Piece firstRight(const Buffer& b) { return {b.rightTexts.first(), b.rightBreaks.first()}; }
void pushLeft(Buffer& b, const Piece& p) {
  b.leftTexts = b.leftTexts.push(p.text);
  b.leftBreaks = b.leftBreaks.push(p.breaks);
}
void pushRight(Buffer& b, const Piece& p) {
  b.rightTexts = b.rightTexts.push(p.text);
  b.rightBreaks = b.rightBreaks.push(p.breaks);
}
void popLeft(Buffer& b) {
  b.leftTexts = b.leftTexts.rest();
  b.leftBreaks = b.leftBreaks.rest();
}
void popRight(Buffer& b) {
  b.rightTexts = b.rightTexts.rest();
  b.rightBreaks = b.rightBreaks.rest();
}
void replaceLeft(Buffer& b, const Piece& p) {
  popLeft(b);
  pushLeft(b, p);
}
void replaceRight(Buffer& b, const Piece& p) {
  popRight(b);
  pushRight(b, p);
}
void pushSecondLeft(Buffer& b, const Piece& p) {
  b.leftTexts = b.leftTexts.pushSecond(p.text);
  b.leftBreaks = b.leftBreaks.pushSecond(p.breaks);
}
void pushSecondRight(Buffer& b, const Piece& p) {
  b.rightTexts = b.rightTexts.pushSecond(p.text);
  b.rightBreaks = b.rightBreaks.pushSecond(p.breaks);
}

void atGap(Buffer& b, Inserting& ins) {
  if (b.leftTexts.empty()) {
    ins.took(GapPath::GapEmpty);
    pushLeft(b, ins.piece);
    b.cursor = ins.n;
    b.lineCount = ins.t;
    return;
  }
  const Piece h = firstLeft(b);
  if (joinable(h, ins.piece)) {
    ins.took(GapPath::GapJoin);
    replaceLeft(b, ins.joined(h, ins.piece));
  } else {
    ins.took(GapPath::GapNew);
    pushLeft(b, ins.piece);
  }
  b.cursor = add(b.cursor, ins.n);
  b.lineCount = add(b.lineCount, ins.t);
}

// S cut at f, 1 <= f < len(S.text).
struct Cut {
  Text prefix, suffix;
  std::int32_t f, k, p;  // k: the index of the prefix's last entry, -1 for none; p = k + 1
};

Cut cutAt(const Piece& s, std::int32_t f) {
  const std::int32_t k = splitIndex(s.breaks, f);
  return {plain_model::slice(s.text, 0, f), plain_model::slice(s.text, f, lengthOf(s.text)), f, k,
          add(k, 1)};
}

// The prefix's array: S's own where it takes all of it, the empty one where it takes none,
// otherwise a copy of S's first p entries.
Breaks prefixBreaks(const Piece& s, const Cut& cut) {
  if (cut.p == 0) return plain_model::emptyBreaks();
  if (cut.p == countOf(s.breaks)) return s.breaks;
  return plain_model::makeBreaks({s.breaks->begin(), s.breaks->begin() + cut.p});
}

enum class CutRule { OnePiece, JoinsPrefix, JoinsSuffix, ThreePieces };

// The first test that passes decides. The two join tests compare k, not the prefix's count p.
CutRule ruleFor(const Piece& s, const Cut& cut, const Inserting& ins) {
  if (add(lengthOf(s.text), ins.n) <= JoinCharLimit &&
      add(countOf(s.breaks), ins.t) <= JoinBreakLimit)
    return CutRule::OnePiece;
  if (add(lengthOf(cut.prefix), ins.n) <= JoinCharLimit && add(cut.k, ins.t) <= JoinBreakLimit)
    return CutRule::JoinsPrefix;
  if (add(ins.n, lengthOf(cut.suffix)) <= JoinCharLimit &&
      add(subtract(countOf(s.breaks), cut.k), ins.t) <= JoinBreakLimit)
    return CutRule::JoinsSuffix;
  return CutRule::ThreePieces;
}

GapPath cutPath(bool right, CutRule rule) {
  switch (rule) {
    case CutRule::OnePiece: return right ? GapPath::RightCutOne : GapPath::LeftCutOne;
    case CutRule::JoinsPrefix: return right ? GapPath::RightCutPrefix : GapPath::LeftCutPrefix;
    case CutRule::JoinsSuffix: return right ? GapPath::RightCutSuffix : GapPath::LeftCutSuffix;
    case CutRule::ThreePieces: return right ? GapPath::RightCutThree : GapPath::LeftCutThree;
  }
  raiseSubscript();  // no such rule
}

// prefix + text + suffix, one new text; its array by Splice, or ShiftUp where S has no break.
Piece onePiece(const Piece& s, const Cut& cut, Inserting& ins) {
  const Text text = plain_model::joinList({cut.prefix, ins.piece.text, cut.suffix});
  if (countOf(s.breaks) == 0) return {text, ins.assembled(ins.t, shiftUp(ins.piece.breaks, cut.f))};
  return {text, ins.assembled(add(countOf(s.breaks), ins.t),
                              splice(cut.k, s.breaks, ins.piece.breaks, cut.f, ins.n))};
}

// prefix + text: ConcatHead, or ShiftUp where the prefix has no break.
Piece prefixWithText(const Piece& s, const Cut& cut, Inserting& ins) {
  const Text text = plain_model::join(cut.prefix, ins.piece.text);
  if (cut.k < 0) return {text, ins.assembled(ins.t, shiftUp(ins.piece.breaks, cut.f))};
  return {text, ins.assembled(add(add(cut.k, 1), ins.t),
                              concatHead(cut.k, s.breaks, ins.piece.breaks, cut.f))};
}

// The suffix beside prefix + text: TailAfter, or ShiftDown where the prefix has no break.
Piece suffixAfterJoin(const Piece& s, const Cut& cut, Inserting& ins) {
  if (cut.k < 0) return {cut.suffix, ins.assembled(countOf(s.breaks), shiftDown(s.breaks, cut.f))};
  return {cut.suffix, ins.assembled(subtract(subtract(countOf(s.breaks), cut.k), 1),
                                    tailAfter(cut.k, s.breaks, cut.f))};
}

// text + suffix: ConcatTail.
Piece textWithSuffix(const Piece& s, const Cut& cut, Inserting& ins) {
  return {plain_model::join(ins.piece.text, cut.suffix),
          ins.assembled(subtract(add(ins.t, countOf(s.breaks)), cut.p),
                        concatTail(ins.piece.breaks, s.breaks, cut.p, cut.f, ins.n))};
}

// The suffix of three pieces: TailFrom.
Piece suffixOfThree(const Piece& s, const Cut& cut, Inserting& ins) {
  return {cut.suffix,
          ins.assembled(subtract(countOf(s.breaks), cut.p), tailFrom(s.breaks, cut.p, cut.f))};
}

// S, the first piece after the gap (`right`) or before it, cut at f and the text placed. The
// one piece is made after its path is told; the pieces of the other rules before it.
void cutAndPlace(Buffer& b, bool right, const Piece& s, std::int32_t f, std::int32_t position,
                 Inserting& ins) {
  const Cut cut = cutAt(s, f);
  const CutRule rule = ruleFor(s, cut, ins);
  const GapPath path = cutPath(right, rule);
  // Moving left, `lineCount` counted S's breaks; without them it is the count before S.
  const std::int32_t before = right ? b.lineCount : subtract(b.lineCount, countOf(s.breaks));
  switch (rule) {
    case CutRule::OnePiece: {
      ins.took(path);
      const Piece one = onePiece(s, cut, ins);
      if (right) {  // the gap stays before the piece
        replaceRight(b, one);
      } else {  // the gap stays after the piece
        replaceLeft(b, one);
        b.cursor = add(b.cursor, ins.n);
        b.lineCount = add(b.lineCount, ins.t);
      }
      return;
    }
    case CutRule::JoinsPrefix: {
      const Piece head = prefixWithText(s, cut, ins);
      const Piece tail = suffixAfterJoin(s, cut, ins);
      ins.took(path);
      if (right) {
        pushLeft(b, head);
        replaceRight(b, tail);
      } else {
        replaceLeft(b, head);
        pushRight(b, tail);
      }
      b.cursor = add(position, ins.n);
      b.lineCount = add(add(before, cut.p), ins.t);
      return;
    }
    case CutRule::JoinsSuffix: {
      const Piece head{cut.prefix, prefixBreaks(s, cut)};
      const Piece tail = textWithSuffix(s, cut, ins);
      ins.took(path);
      if (right) {
        pushLeft(b, head);
        replaceRight(b, tail);
      } else {
        replaceLeft(b, head);
        pushRight(b, tail);
      }
      b.cursor = position;
      b.lineCount = add(before, cut.p);
      return;
    }
    case CutRule::ThreePieces: {
      const Piece head{cut.prefix, prefixBreaks(s, cut)};
      const Piece tail = suffixOfThree(s, cut, ins);
      ins.took(path);
      if (right) {
        pushLeft(b, head);
        pushLeft(b, ins.piece);
        replaceRight(b, tail);
      } else {
        replaceLeft(b, head);
        pushLeft(b, ins.piece);
        pushRight(b, tail);
      }
      b.cursor = add(position, ins.n);
      b.lineCount = add(add(before, cut.p), ins.t);
      return;
    }
  }
}

// The gap walks right until the position lies at the end of, or inside, the piece after it.
void moveRight(Buffer& b, std::int32_t position, Inserting& ins) {
  for (;;) {
    if (b.rightTexts.empty()) {  // beyond the end: the text goes last, after the gap
      ins.took(GapPath::RightBeyondEnd);
      pushRight(b, ins.piece);
      return;
    }
    const Piece s = firstRight(b);
    const std::int32_t e = add(b.cursor, lengthOf(s.text));
    if (e < position) {  // S passes the gap, joined to the piece before it where it may be
      popRight(b);
      if (!b.leftTexts.empty() && joinable(firstLeft(b), s)) {
        ins.took(GapPath::RightPassJoin);
        replaceLeft(b, ins.joined(firstLeft(b), s));
      } else {
        ins.took(GapPath::RightPassPush);
        pushLeft(b, s);
      }
      b.cursor = e;
      b.lineCount = add(b.lineCount, countOf(s.breaks));
      continue;
    }
    if (e == position) {  // right after S; the gap stays before S
      if (joinable(s, ins.piece)) {
        ins.took(GapPath::RightEndJoin);
        replaceRight(b, ins.joined(s, ins.piece));
      } else {
        ins.took(GapPath::RightEndNew);
        pushSecondRight(b, ins.piece);
      }
      return;
    }
    cutAndPlace(b, true, s, subtract(position, b.cursor), position, ins);
    return;
  }
}

// The gap walks left until the position lies at the start of, or inside, the piece before it.
void moveLeft(Buffer& b, std::int32_t position, Inserting& ins) {
  for (;;) {
    if (b.leftTexts.empty()) {  // before the start: the text goes first, before the gap
      ins.took(GapPath::LeftBeforeStart);
      pushLeft(b, ins.piece);
      b.cursor = ins.n;
      b.lineCount = ins.t;
      return;
    }
    const Piece s = firstLeft(b);
    const std::int32_t start = subtract(b.cursor, lengthOf(s.text));
    if (position < start) {  // S passes the gap, joined to the piece after it where it may be
      popLeft(b);
      if (!b.rightTexts.empty() && joinable(s, firstRight(b))) {
        ins.took(GapPath::LeftPassJoin);
        replaceRight(b, ins.joined(s, firstRight(b)));
      } else {
        ins.took(GapPath::LeftPassPush);
        pushRight(b, s);
      }
      b.cursor = start;
      b.lineCount = subtract(b.lineCount, countOf(s.breaks));
      continue;
    }
    if (position == start) {  // right before S; the gap stays after S
      if (joinable(ins.piece, s)) {
        ins.took(GapPath::LeftStartJoin);
        replaceLeft(b, ins.joined(ins.piece, s));
      } else {
        ins.took(GapPath::LeftStartNew);
        pushSecondLeft(b, ins.piece);
      }
      b.cursor = add(b.cursor, ins.n);
      b.lineCount = add(b.lineCount, ins.t);
      return;
    }
    cutAndPlace(b, false, s, subtract(position, start), position, ins);
    return;
  }
}

}  // namespace

std::int32_t splitIndex(const Breaks& breaks, std::int32_t f) {
  if (breaks->empty()) return -1;
  const std::int32_t wanted = subtract(f, 1);
  std::int32_t low = 0, high = subtract(countOf(breaks), 1);
  while (low <= high) {
    const std::int32_t mid = low + (high - low) / 2;
    const std::int32_t entry = plain_model::entryAt(breaks, mid);
    if (entry == wanted) return mid;
    if (entry > wanted)
      high = subtract(mid, 1);
    else
      low = add(mid, 1);
  }
  return high;
}

GapInsertion insertTelling(const Buffer& buffer, std::int32_t position, const Text& text,
                           const Breaks& textBreaks) {
  Inserting ins{{text, textBreaks}, lengthOf(text), countOf(textBreaks), {}};
  Buffer b = buffer;
  if (position == b.cursor)
    atGap(b, ins);
  else if (position > b.cursor)
    moveRight(b, position, ins);
  else
    moveLeft(b, position, ins);
  return {std::move(b), std::move(ins.events)};
}

std::string eventName(const GapEvent& event) {
  if (event.what == GapEvent::What::Path) return gapPathName(event.path);
  return std::string(breakRecipeKindName(event.recipe)) + " " + std::to_string(event.count);
}

std::vector<Piece> piecesOf(const plain_model::PersistentStack<Text>& texts,
                            const plain_model::PersistentStack<Breaks>& breaks) {
  std::vector<Piece> pieces;
  auto t = texts;
  auto a = breaks;
  for (; !t.empty() && !a.empty(); t = t.rest(), a = a.rest())
    pieces.push_back({t.first(), a.first()});
  return pieces;
}

std::vector<Piece> piecesInOrder(const Buffer& buffer) {
  std::vector<Piece> pieces = piecesOf(buffer.leftTexts, buffer.leftBreaks);
  std::vector<Piece> ordered(pieces.rbegin(), pieces.rend());
  for (Piece& piece : piecesOf(buffer.rightTexts, buffer.rightBreaks))
    ordered.push_back(std::move(piece));
  return ordered;
}

}  // namespace gap_model
