// What copying the characters of one insertion costs on this machine at best, with the sources
// and destinations in the first-level cache and nothing else in the loop:
// - `BM_CopyFloor/N`: one `memcpy` of N bytes, the least that writing N characters costs by any
//   way of copying;
// - `BM_GapCopies/N`: the gap buffer's copies of a cut that writes N characters (a piece of
//   N - 1 cut in the middle, one character put in), by `spliceChars`, as the program runs it;
// The README sets these beside the time a structure has left for the copies its rules prescribe,
// to show which speed goals no way of copying could reach.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/splice_chars.h"

namespace {

alignas(64) char source[4096];
alignas(64) char destination[4096];
constexpr char Inserted[16] = "x";

// Runs `copy` in the loop, the compiler made to assume that the source changes and that the copy
// is read, so that it neither hoists the copy out of the loop nor drops it.
template <class Copy>
void runCopies(benchmark::State& state, Copy copy) {
  std::memset(source, 'a', sizeof source);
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

void BM_GapCopies(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::size_t head = (n - 1) / 2, tail = n - 1 - head;
  runCopies(state, [=] { spliceChars(destination, source, head, tail, Inserted, 1); });
}

}  // namespace

// The characters the gap buffer's and the rope's rules copy per insertion, on average, on the
// traces whose speed goals the README weighs (its table of characters copied): the gap buffer on
// builtin and clownschool_flat, the rope on builtin, clownschool_flat and json-crdt-blog-post;
// and 323, 343 and 339, each of the rope's five copies on those three (3p + 2q + 2m characters
// with m = 1 and p and q equal: (N - 2) / 5, rounded).
BENCHMARK(BM_CopyFloor)
    ->Arg(605)->Arg(556)->Arg(1617)->Arg(1716)->Arg(1698)->Arg(323)->Arg(343)->Arg(339);
BENCHMARK(BM_GapCopies)->Arg(605)->Arg(556);

BENCHMARK_MAIN();
