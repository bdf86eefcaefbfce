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

// A run of a recipe placed in a result of `count` entries: entries [from, to) read from its
// source at i + offset. Each run starts where the runs before it end and the last goes on to the
// count, the boundaries clamped to [0, count]. Its reads lie inside the source when it is empty
// or both its ends do.
struct PlacedRun {
  std::int64_t from;
  std::int64_t to;
  std::int64_t offset;
  const RecipeRun& run;

  bool readsInside() const noexcept {
    return from >= to || (from + offset >= 0 && to + offset <= run.source->count());
  }
  std::int32_t* out(std::int32_t* entries) const noexcept { return entries + from; }
  const std::int32_t* in() const noexcept { return run.source->data() + (from + offset); }
  std::int64_t length() const noexcept { return to - from; }
};

// Calls visit(part) for each run of the recipe placed in a result of `count` entries.
template <class Visit>
void forEachPlacedRun(const BreakRecipe& recipe, std::int32_t count, Visit visit) {
  std::int64_t start = 0;  // of the run in the result, as the lengths before it give it
  forEachRun(recipe, [&](const RecipeRun& run, bool last) {
    const std::int64_t end = start + run.length;
    visit(PlacedRun{clampTo(start, count), last ? count : clampTo(end, count),
                    run.firstRead - start, run});
    start = end;
  });
}

// Fills `out` run by run when every read of every run lies inside its source; false, with
// nothing written, when some read does not. An entry can then only fail by leaving 32 bits, and
// the runs raise that `Overflow` (see break_runs.h).
bool fillWhenReadsInside(std::int32_t* out, std::int32_t count, const BreakRecipe& recipe) {
  bool inside = true;
  forEachPlacedRun(recipe, count, [&inside](const PlacedRun& part) {
    inside = inside && part.readsInside();
  });
  if (!inside) return false;
  forEachPlacedRun(recipe, count, [out](const PlacedRun& part) {
    const RecipeRun& run = part.run;
    switch (run.shift) {
      case RunShift::Unchanged:
        copyBreakRun(part.out(out), part.in(), part.length());
        return;
      case RunShift::Up:
        addBreakRun(part.out(out), part.in(), part.length(), run.s);
        return;
      case RunShift::Down:
        subtractBreakRun(part.out(out), part.in(), part.length(), run.s);
        return;
      case RunShift::DownThenUp:
        subtractAddBreakRun(part.out(out), part.in(), part.length(), run.s, run.s0);
        return;
    }
  });
  return true;
}

}  // namespace

void fillBreaksChecked(std::int32_t* out, std::int32_t count, const BreakRecipe& recipe) {
  forEachPlacedRun(recipe, count, [out](const PlacedRun& part) {
    const RecipeRun& run = part.run;
    const auto fill = [&](auto move) {
      fillPart(out, part.from, part.to, *run.source, part.offset, move);
    };
    switch (run.shift) {
      case RunShift::Unchanged:
        return fill(Unchanged{});
      case RunShift::Up:
        return fill(ShiftedUp{run.s});
      case RunShift::Down:
        return fill(ShiftedDown{run.s});
      case RunShift::DownThenUp:
        return fill(ShiftedDownThenUp{run.s, run.s0});
    }
  });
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
