// What copying the characters of one insertion costs on this machine at best, with the sources
// and destinations in the first-level cache and nothing else in the loop:
// - `BM_CopyFloor/N`: one `memcpy` of N bytes, the least that writing N characters costs by any
//   way of copying;
// - `BM_MoveInPlace/N`: the structures' own copies of an insertion edited in place, as a piece
//   or a leaf that the structure alone holds takes it (`spliceCharsInPlace`, as the program
//   runs it): the N - 1 characters after the cut moved up by one and the character written;
// - `BM_SpliceCopies/N`: the structures' own copies of an insertion that writes N characters
//   into a new text (a piece or a leaf of N - 1 cut in the middle, one character put in), by
//   `spliceChars`, which the gap buffer's cut and the rope's M1 run where the text is shared.
// bench/README.md sets these beside the time a structure has left for the copies its rules
// prescribe.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/splice_chars.h"
#include "common/splice_in_place.h"

namespace {

// The source and the destination lie half a page apart: a load whose address matches that of a
// store a whole number of 4 KiB pages before it (4K aliasing) waits for the store, which made
// the copies of two buffers exactly 4 KiB apart take up to twice their time. Half a page keeps
// every copy here (under 2 KiB) clear of that.
constexpr std::size_t Page = 4096;
alignas(Page) char memory[3 * Page];
char* const source = memory;
char* const destination = memory + Page + Page / 2;
constexpr std::size_t MostCopied = Page / 2;
constexpr char Inserted[16] = "x";

// Runs `copy` in the loop, the compiler made to assume that the source changes and that the copy
// is read, so that it neither hoists the copy out of the loop nor drops it.
template <class Copy>
void runCopies(benchmark::State& state, Copy copy) {
  if (state.range(0) < 2 || static_cast<std::size_t>(state.range(0)) > MostCopied) {
    state.SkipWithError("N must be from 2 to 2048");
    return;
  }
  std::memset(memory, 'a', sizeof memory);
  for (auto _ : state) {
    benchmark::ClobberMemory();
    copy();
    benchmark::DoNotOptimize(destination);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_CopyFloor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  runCopies(state, [n] { std::memcpy(destination, source, n); });
}

void BM_MoveInPlace(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  runCopies(state, [n] { spliceCharsInPlace(destination, 0, n - 1, Inserted, 1, nullptr, 0); });
}

void BM_SpliceCopies(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::size_t head = (n - 1) / 2, tail = n - 1 - head;
  runCopies(state, [=] { spliceChars(destination, source, head, tail, Inserted, 1); });
}

}  // namespace

// The characters that one insertion copies or moves on average (bench/README.md, its table of
// characters copied): the gap buffer on builtin and clownschool_flat (269 and 119), the rope on
// builtin and clownschool_flat (339 and 385); and the whole pieces and leaves that a shared
// piece or leaf is copied into, a few hundred characters (556, 605).
BENCHMARK(BM_CopyFloor)->Arg(119)->Arg(269)->Arg(339)->Arg(385)->Arg(556)->Arg(605);
BENCHMARK(BM_MoveInPlace)->Arg(119)->Arg(269)->Arg(339)->Arg(385);
BENCHMARK(BM_SpliceCopies)->Arg(556)->Arg(605);

BENCHMARK_MAIN();
