#include "gap/assemble_breaks.h"

#include <algorithm>
#include <limits>

#include "common/checked.h"
#include "gap/break_runs.h"

namespace {

// How an entry read from a source array is moved: every step is checked 32-bit arithmetic.
struct Unchanged {
  std::int32_t operator()(std::int32_t v) const noexcept { return v; }
};
struct ShiftedUp {
  std::int32_t s;
  std::int32_t operator()(std::int32_t v) const { return checkedAdd(v, s); }
};
struct ShiftedDown {
  std::int32_t s;
  std::int32_t operator()(std::int32_t v) const { return checkedSub(v, s); }
};
// The difference is formed first, then the second shift added to it.
struct ShiftedDownThenUp {
  std::int32_t s1;
  std::int32_t s0;
  std::int32_t operator()(std::int32_t v) const { return checkedAdd(checkedSub(v, s1), s0); }
};

// A read at `index` of an array that has no such entry: an index that leaves 32 bits is an
// overflow of the index arithmetic, any other a subscript out of range.
[[noreturn, gnu::cold, gnu::noinline]] void raiseBadRead(std::int64_t index) {
  if (index < std::numeric_limits<std::int32_t>::min() ||
      index > std::numeric_limits<std::int32_t>::max())
    raiseOverflow();
  raiseSubscript();
}

// Boundaries between the parts of a recipe are worked out wide and clamped to [0, count], so
// that no boundary itself can overflow; indexes and values are checked entry by entry.
std::int64_t clampTo(std::int64_t boundary, std::int32_t count) noexcept {
  return std::clamp<std::int64_t>(boundary, 0, count);
}

// Sets out[i] = move(source[i + offset]) for from <= i < to, in ascending order of i. The reads
// lie inside the source for -offset <= i < count - offset; the loop runs over the part of
// [from, to) that starts there, and the first i past it raises the read's failure, after every
// earlier entry has been computed (so an earlier overflow is raised first).
template <class Move>
inline void fillPart(std::int32_t* out, std::int64_t from, std::int64_t to,
                     const LineBreaks& source, std::int64_t offset, Move move) {
  if (from >= to) return;
  const std::int32_t* entries = source.data();
  const std::int64_t stop =
      from + offset < 0 ? from
                        : std::max(from, std::min(to, std::int64_t{source.count()} - offset));
  for (std::int64_t i = from; i < stop; ++i) out[i] = move(entries[i + offset]);
  if (stop < to) raiseBadRead(stop + offset);
}

// A run of the result: entries [from, to) read from `source` at i + offset. Its reads lie inside
// the source when the run is empty or both ends do.
struct Run {
  std::int64_t from;
  std::int64_t to;
  const LineBreaks* source;
  std::int64_t offset;

  bool readsInside() const noexcept {
    return from >= to || (from + offset >= 0 && to + offset <= source->count());
  }
  std::int32_t* out(std::int32_t* entries) const noexcept { return entries + from; }
  const std::int32_t* in() const noexcept { return source->data() + (from + offset); }
  std::int64_t length() const noexcept { return to - from; }
};

// Fills `out` from the recipe run by run when every read of every run lies inside its source;
// false, with nothing written, when some read does not. An entry can then only fail by
// leaving 32 bits, and the runs raise that `Overflow` (see break_runs.h).
bool fillWhenReadsInside(std::int32_t* out, std::int32_t count, const BreakRecipe& recipe) {
  const LineBreaks& a = *recipe.a;
  const std::int64_t k = recipe.index;  // also d
  const std::int32_t s = recipe.shift;  // also s1
  switch (recipe.kind) {
    case BreakRecipeKind::Concat:
    case BreakRecipeKind::ConcatHead: {
      // B's entries start at len(A) for Concat, after A's entry k for ConcatHead.
      const std::int64_t second = recipe.kind == BreakRecipeKind::Concat ? a.count() : k + 1;
      const std::int64_t split = clampTo(second, count);
      const Run head{0, split, &a, 0};
      const Run tail{split, count, recipe.b, -second};
      if (!head.readsInside() || !tail.readsInside()) return false;
      copyBreakRun(head.out(out), head.in(), head.length());
      addBreakRun(tail.out(out), tail.in(), tail.length(), s);
      return true;
    }
    case BreakRecipeKind::ConcatTail: {
      const std::int64_t split = clampTo(a.count(), count);
      const Run head{0, split, &a, 0};
      const Run tail{split, count, recipe.b, k - a.count()};
      if (!head.readsInside() || !tail.readsInside()) return false;
      copyBreakRun(head.out(out), head.in(), head.length());
      subtractAddBreakRun(tail.out(out), tail.in(), tail.length(), s, recipe.secondShift);
      return true;
    }
    case BreakRecipeKind::ShiftUp:
    case BreakRecipeKind::ShiftDown: {
      const Run all{0, count, &a, 0};
      if (!all.readsInside()) return false;
      if (recipe.kind == BreakRecipeKind::ShiftUp)
        addBreakRun(out, all.in(), count, s);
      else
        subtractBreakRun(out, all.in(), count, s);
      return true;
    }
    case BreakRecipeKind::Splice: {
      const std::int64_t middle = recipe.b->count();
      const std::int64_t head = clampTo(k + 1, count);
      const std::int64_t tail = clampTo(k + 1 + middle, count);
      const Run first{0, head, &a, 0};
      const Run second{head, tail, recipe.b, -(k + 1)};
      const Run third{tail, count, &a, -middle};
      if (!first.readsInside() || !second.readsInside() || !third.readsInside()) return false;
      copyBreakRun(first.out(out), first.in(), first.length());
      addBreakRun(second.out(out), second.in(), second.length(), s);
      addBreakRun(third.out(out), third.in(), third.length(), recipe.secondShift);
      return true;
    }
    case BreakRecipeKind::TailFrom:
    case BreakRecipeKind::TailAfter: {
      const Run all{0, count, &a, recipe.kind == BreakRecipeKind::TailFrom ? k : k + 1};
      if (!all.readsInside()) return false;
      subtractBreakRun(out, all.in(), count, s);
      return true;
    }
  }
  return false;
}

}  // namespace

void fillBreaksChecked(std::int32_t* out, std::int32_t count, const BreakRecipe& recipe) {
  const LineBreaks& a = *recipe.a;
  const std::int64_t k = recipe.index;  // also d
  const std::int32_t s = recipe.shift;  // also s1
  switch (recipe.kind) {
    case BreakRecipeKind::Concat: {
      const std::int64_t split = clampTo(a.count(), count);
      fillPart(out, 0, split, a, 0, Unchanged{});
      fillPart(out, split, count, *recipe.b, -std::int64_t{a.count()}, ShiftedUp{s});
      break;
    }
    case BreakRecipeKind::ConcatHead: {
      const std::int64_t split = clampTo(k + 1, count);
      fillPart(out, 0, split, a, 0, Unchanged{});
      fillPart(out, split, count, *recipe.b, -(k + 1), ShiftedUp{s});
      break;
    }
    case BreakRecipeKind::ConcatTail: {
      const std::int64_t split = clampTo(a.count(), count);
      fillPart(out, 0, split, a, 0, Unchanged{});
      fillPart(out, split, count, *recipe.b, k - a.count(),
               ShiftedDownThenUp{s, recipe.secondShift});
      break;
    }
    case BreakRecipeKind::ShiftUp:
      fillPart(out, 0, count, a, 0, ShiftedUp{s});
      break;
    case BreakRecipeKind::ShiftDown:
      fillPart(out, 0, count, a, 0, ShiftedDown{s});
      break;
    case BreakRecipeKind::Splice: {
      const std::int64_t middle = recipe.b->count();
      const std::int64_t head = clampTo(k + 1, count);
      const std::int64_t tail = clampTo(k + 1 + middle, count);
      fillPart(out, 0, head, a, 0, Unchanged{});
      fillPart(out, head, tail, *recipe.b, -(k + 1), ShiftedUp{s});
      fillPart(out, tail, count, a, -middle, ShiftedUp{recipe.secondShift});
      break;
    }
    case BreakRecipeKind::TailFrom:
      fillPart(out, 0, count, a, k, ShiftedDown{s});
      break;
    case BreakRecipeKind::TailAfter:
      fillPart(out, 0, count, a, k + 1, ShiftedDown{s});
      break;
  }
}

LineBreaks assembleBreaks(std::int32_t count, const BreakRecipe& recipe) {
  checkNewSize(count);
  if (count == 0) return LineBreaks();
  std::int32_t* out;
  LineBreaks result = LineBreaks::allocate(count, out);
  if (!fillWhenReadsInside(out, count, recipe)) [[unlikely]]
    fillBreaksChecked(out, count, recipe);
  return result;
}
