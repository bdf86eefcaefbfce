// A plain model of the gap buffer's shape, for tests: which pieces it holds on which side of the
// gap, each piece with its text and line-break array, and the two counters.
//
// It is written from the insertion rules alone, the plain way, and shares no code with the
// buffer: pieces are std::string and std::vector values, each side a persistent stack of
// std::shared_ptr cells whose first element touches the gap, and every array is written out
// entry by entry from the rule that states it. Nothing here is fast; it only has to be right.
//
// A model value is immutable: `insert` returns a new one that shares the untouched tails of the
// stacks with the old one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gap_model {

// A join never makes a piece longer than this many characters...
inline constexpr std::int64_t JoinCharLimit = 1024;
// ...nor, as a rule, with more than this many line breaks.
inline constexpr std::int64_t JoinBreakLimit = 32;

struct Piece {
  std::string text;
  std::vector<std::int32_t> breaks;  // offsets of the breaks, from 0 at the piece's start
};

// One cell of a side's stack. A cell is never changed once built, only when it is freed.
struct Cell {
  Piece piece;
  std::shared_ptr<const Cell> next;  // towards the far end of the text

  Cell(Piece p, std::shared_ptr<const Cell> n) : piece(std::move(p)), next(std::move(n)) {}
  // The rest of a long stack is freed by a loop, not by one destructor calling the next.
  ~Cell() {
    std::shared_ptr<const Cell> rest = std::move(next);
    while (rest && rest.use_count() == 1) {
      // The last owner: nobody else sees the cell, so its link may be taken before it goes.
      std::shared_ptr<const Cell> after = std::move(const_cast<Cell&>(*rest).next);
      rest = std::move(after);
    }
  }
};

using Stack = std::shared_ptr<const Cell>;  // null: the empty side

inline Stack push(Piece piece, Stack rest) {
  return std::make_shared<const Cell>(std::move(piece), std::move(rest));
}
// The stack with its first piece replaced.
inline Stack replaceFirst(const Stack& stack, Piece piece) {
  return push(std::move(piece), stack->next);
}
// The stack with `piece` put behind its first piece, as the second element.
inline Stack pushSecond(const Stack& stack, Piece piece) {
  return push(stack->piece, push(std::move(piece), stack->next));
}

struct Buffer {
  std::int32_t cursor = 0;     // characters before the gap
  std::int32_t lineCount = 0;  // array entries before the gap
  Stack left;                  // first: the piece that ends at the gap
  Stack right;                 // first: the piece that starts at the gap
};

namespace detail {

inline std::int64_t length(const std::string& text) {
  return static_cast<std::int64_t>(text.size());
}
inline std::int64_t count(const std::vector<std::int32_t>& breaks) {
  return static_cast<std::int64_t>(breaks.size());
}

// Two pieces may be joined when neither limit is passed; both bounds are inclusive.
inline bool joinable(const Piece& a, const Piece& b) {
  return length(a.text) + length(b.text) <= JoinCharLimit &&
         count(a.breaks) + count(b.breaks) <= JoinBreakLimit;
}

// `entries[from, to)`, each moved by `shift`, appended to `out`.
inline void appendShifted(std::vector<std::int32_t>& out, const std::vector<std::int32_t>& entries,
                          std::size_t from, std::size_t to, std::int64_t shift) {
  for (std::size_t i = from; i < to; ++i)
    out.push_back(static_cast<std::int32_t>(entries[i] + shift));
}

// `a` followed by `b`: b's entries move by the length of a's text.
inline Piece joined(const Piece& a, const Piece& b) {
  Piece piece{a.text + b.text, a.breaks};
  appendShifted(piece.breaks, b.breaks, 0, b.breaks.size(), length(a.text));
  return piece;
}

// The index of the last entry below `f`, -1 when there is none: a break at f - 1, the last
// character of the prefix, stays with the prefix.
inline std::int64_t splitIndex(const std::vector<std::int32_t>& breaks, std::int64_t f) {
  std::int64_t k = -1;
  while (k + 1 < count(breaks) && breaks[static_cast<std::size_t>(k + 1)] < f) ++k;
  return k;
}

// A piece cut in two at f, 1 <= f < its length: its breaks before f go with the prefix.
struct Cut {
  Piece prefix, suffix;
  std::int64_t k = -1;  // the index of the prefix's last break
  std::size_t p = 0;    // the breaks of the prefix
};

inline Cut cutAt(const Piece& s, std::int64_t f) {
  Cut cut;
  cut.k = splitIndex(s.breaks, f);
  cut.p = static_cast<std::size_t>(cut.k + 1);
  cut.prefix.text = s.text.substr(0, static_cast<std::size_t>(f));
  cut.suffix.text = s.text.substr(static_cast<std::size_t>(f));
  appendShifted(cut.prefix.breaks, s.breaks, 0, cut.p, 0);
  appendShifted(cut.suffix.breaks, s.breaks, cut.p, s.breaks.size(), -f);
  return cut;
}

enum class CutRule { OnePiece, JoinsPrefix, JoinsSuffix, ThreePieces };

// Which rule places `text` inside `s` cut at `f`: the first test that passes. The two join tests
// compare k, the index of the prefix's last break, not the prefix's count.
inline CutRule ruleFor(const Piece& s, const Cut& cut, const Piece& text) {
  const std::int64_t n = length(text.text), t = count(text.breaks);
  if (length(s.text) + n <= JoinCharLimit && count(s.breaks) + t <= JoinBreakLimit)
    return CutRule::OnePiece;
  if (length(cut.prefix.text) + n <= JoinCharLimit && cut.k + t <= JoinBreakLimit)
    return CutRule::JoinsPrefix;
  if (n + length(cut.suffix.text) <= JoinCharLimit &&
      (count(s.breaks) - cut.k) + t <= JoinBreakLimit)
    return CutRule::JoinsSuffix;
  return CutRule::ThreePieces;
}

// prefix + text + suffix as one piece: the prefix's entries, the text's moved by f, the
// suffix's entries back where they were in `s`, moved by n.
inline Piece onePiece(const Piece& s, const Cut& cut, const Piece& text, std::int64_t f) {
  Piece piece{cut.prefix.text + text.text + cut.suffix.text, cut.prefix.breaks};
  appendShifted(piece.breaks, text.breaks, 0, text.breaks.size(), f);
  appendShifted(piece.breaks, s.breaks, cut.p, s.breaks.size(), length(text.text));
  return piece;
}

inline std::int32_t narrow(std::int64_t value) { return static_cast<std::int32_t>(value); }

// The text put inside S, the first piece after the gap, cut at f.
inline Buffer cutRight(const Buffer& b, std::int64_t position, const Piece& text, std::int64_t f) {
  const Piece& s = b.right->piece;
  const Cut cut = cutAt(s, f);
  const std::int64_t n = length(text.text), t = count(text.breaks);
  const std::int64_t p = static_cast<std::int64_t>(cut.p);
  Buffer r = b;
  switch (ruleFor(s, cut, text)) {
    case CutRule::OnePiece:  // the gap stays before the piece
      r.right = replaceFirst(b.right, onePiece(s, cut, text, f));
      break;
    case CutRule::JoinsPrefix:
      r.left = push(joined(cut.prefix, text), b.left);
      r.right = replaceFirst(b.right, cut.suffix);
      r.cursor = narrow(position + n);
      r.lineCount = narrow(b.lineCount + p + t);
      break;
    case CutRule::JoinsSuffix:
      r.left = push(cut.prefix, b.left);
      r.right = replaceFirst(b.right, joined(text, cut.suffix));
      r.cursor = narrow(position);
      r.lineCount = narrow(b.lineCount + p);
      break;
    case CutRule::ThreePieces:
      r.left = push(text, push(cut.prefix, b.left));
      r.right = replaceFirst(b.right, cut.suffix);
      r.cursor = narrow(position + n);
      r.lineCount = narrow(b.lineCount + p + t);
      break;
  }
  return r;
}

// The text put inside S, the first piece before the gap, cut at f. `lineCount` counted S's
// breaks; without them it is the count before S.
inline Buffer cutLeft(const Buffer& b, std::int64_t position, const Piece& text, std::int64_t f) {
  const Piece& s = b.left->piece;
  const Cut cut = cutAt(s, f);
  const std::int64_t n = length(text.text), t = count(text.breaks);
  const std::int64_t p = static_cast<std::int64_t>(cut.p);
  const std::int64_t before = b.lineCount - count(s.breaks);
  Buffer r = b;
  switch (ruleFor(s, cut, text)) {
    case CutRule::OnePiece:  // the gap stays after the piece
      r.left = replaceFirst(b.left, onePiece(s, cut, text, f));
      r.cursor = narrow(b.cursor + n);
      r.lineCount = narrow(b.lineCount + t);
      break;
    case CutRule::JoinsPrefix:
      r.left = replaceFirst(b.left, joined(cut.prefix, text));
      r.right = push(cut.suffix, b.right);
      r.cursor = narrow(position + n);
      r.lineCount = narrow(before + p + t);
      break;
    case CutRule::JoinsSuffix:
      r.left = replaceFirst(b.left, cut.prefix);
      r.right = push(joined(text, cut.suffix), b.right);
      r.cursor = narrow(position);
      r.lineCount = narrow(before + p);
      break;
    case CutRule::ThreePieces:
      r.left = push(text, replaceFirst(b.left, cut.prefix));
      r.right = push(cut.suffix, b.right);
      r.cursor = narrow(position + n);
      r.lineCount = narrow(before + p + t);
      break;
  }
  return r;
}

// The text at the gap: joined onto the piece before it, or pushed as a piece of its own.
inline Buffer atGap(const Buffer& b, const Piece& text) {
  Buffer r = b;
  if (!b.left)
    r.left = push(text, nullptr);
  else if (joinable(b.left->piece, text))
    r.left = replaceFirst(b.left, joined(b.left->piece, text));
  else
    r.left = push(text, b.left);
  r.cursor = narrow(b.cursor + length(text.text));
  r.lineCount = narrow(b.lineCount + count(text.breaks));
  return r;
}

// The gap walks right until the position lies at the end of, or inside, the piece after it.
inline Buffer moveRight(Buffer b, std::int64_t position, const Piece& text) {
  for (;;) {
    if (!b.right) {  // beyond the end: the text goes last, after the gap
      b.right = push(text, nullptr);
      return b;
    }
    const Piece& s = b.right->piece;
    const std::int64_t end = b.cursor + length(s.text);
    if (end < position) {  // S passes the gap and joins the piece before it where it may
      const Piece passing = s;
      b.right = b.right->next;
      if (b.left && joinable(b.left->piece, passing))
        b.left = replaceFirst(b.left, joined(b.left->piece, passing));
      else
        b.left = push(passing, b.left);
      b.cursor = narrow(end);
      b.lineCount = narrow(b.lineCount + count(passing.breaks));
      continue;
    }
    if (end == position) {  // right after S; the gap stays before S
      b.right =
          joinable(s, text) ? replaceFirst(b.right, joined(s, text)) : pushSecond(b.right, text);
      return b;
    }
    return cutRight(b, position, text, position - b.cursor);
  }
}

// The gap walks left until the position lies at the start of, or inside, the piece before it.
inline Buffer moveLeft(Buffer b, std::int64_t position, const Piece& text) {
  for (;;) {
    if (!b.left) {  // before the start: the text goes first, before the gap
      b.left = push(text, nullptr);
      b.cursor = narrow(length(text.text));
      b.lineCount = narrow(count(text.breaks));
      return b;
    }
    const Piece& s = b.left->piece;
    const std::int64_t start = b.cursor - length(s.text);
    if (position < start) {  // S passes the gap and joins the piece after it where it may
      const Piece passing = s;
      b.left = b.left->next;
      if (b.right && joinable(passing, b.right->piece))
        b.right = replaceFirst(b.right, joined(passing, b.right->piece));
      else
        b.right = push(passing, b.right);
      b.cursor = narrow(start);
      b.lineCount = narrow(b.lineCount - count(passing.breaks));
      continue;
    }
    if (position == start) {  // right before S; the gap stays after S
      b.left = joinable(text, s) ? replaceFirst(b.left, joined(text, s)) : pushSecond(b.left, text);
      b.cursor = narrow(b.cursor + length(text.text));
      b.lineCount = narrow(b.lineCount + count(text.breaks));
      return b;
    }
    return cutLeft(b, position, text, position - start);
  }
}

}  // namespace detail

// The buffer with `text` (non-empty, `breaks` its array) inserted before `position`; a position
// outside the text puts it at the nearer end.
[[nodiscard]] inline Buffer insert(const Buffer& buffer, std::int32_t position, std::string text,
                                   std::vector<std::int32_t> breaks) {
  const Piece piece{std::move(text), std::move(breaks)};
  if (position == buffer.cursor) return detail::atGap(buffer, piece);
  if (position > buffer.cursor) return detail::moveRight(buffer, position, piece);
  return detail::moveLeft(buffer, position, piece);
}

// The pieces of one side, from the gap outwards.
inline std::vector<const Piece*> piecesOf(const Stack& side) {
  std::vector<const Piece*> pieces;
  for (const Cell* cell = side.get(); cell != nullptr; cell = cell->next.get())
    pieces.push_back(&cell->piece);
  return pieces;
}

}  // namespace gap_model
