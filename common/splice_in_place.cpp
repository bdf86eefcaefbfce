#include "common/splice_in_place.h"

#include "common/wide_copy.h"

namespace {

// Four entries at a time, which is how they go where the processor has no AVX2.
void shiftEntriesByFours(std::int32_t* out, const std::int32_t* entries, std::size_t count,
                         std::int32_t from, std::int32_t shift) noexcept {
  writeShiftedFrom(out, entries, static_cast<std::int64_t>(count), from, shift);
}

}  // namespace

#if defined(EDIT_REPLAY_WIDE_COPY)

namespace {

[[gnu::target("avx2")]] void shiftEntriesWide(std::int32_t* out, const std::int32_t* entries,
                                              std::size_t count, std::int32_t from,
                                              std::int32_t shift) noexcept {
  wide_copy::writeShiftedFromWide(out, entries, count, from, shift);
}

[[gnu::target(EDIT_REPLAY_TARGET_512)]] void shiftEntriesWide512(std::int32_t* out,
                                                                 const std::int32_t* entries,
                                                                 std::size_t count,
                                                                 std::int32_t from,
                                                                 std::int32_t shift) noexcept {
  wide_copy::writeShiftedFromWide512(out, entries, count, from, shift);
}

}  // namespace

#endif

EDIT_REPLAY_CHOOSE_AT_LOAD(ShiftEntriesFunction, shiftEntriesFromCut, shiftEntriesWide512,
                           shiftEntriesWide, shiftEntriesByFours);

std::vector<splice_in_place_detail::ShiftEntriesWay>
splice_in_place_detail::shiftEntriesWaysThisProcessorRuns() {
  std::vector<ShiftEntriesWay> ways;
#if defined(EDIT_REPLAY_WIDE_COPY)
  if (cpuHasAvx512()) ways.push_back({"AVX-512", shiftEntriesWide512});
  if (cpuHasAvx2()) ways.push_back({"AVX2", shiftEntriesWide});
#endif
  ways.push_back({"four at a time", shiftEntriesByFours});
  return ways;
}
