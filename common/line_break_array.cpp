/*
 * Copies a span into a newly allocated array.
 */
#include "common/line_break_array.h"

#include <cstring>

LineBreaks LineBreaks::copyOf(std::span<const std::int32_t> source) {
  std::int32_t* entries;
  LineBreaks breaks = allocate(narrowLength(source.size()), entries);
  // For an empty source `entries` is null, which memcpy must not get.
  if (!source.empty()) std::memcpy(entries, source.data(), source.size_bytes());
  return breaks;
}
