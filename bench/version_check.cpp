/*
 * Picks the older kept versions to check and words the message for a changed one.
 */
#include "bench/version_check.h"

std::vector<std::size_t> sampledVersions(std::size_t kept) {
  std::vector<std::size_t> samples;
  if (kept < 2) return samples;
  const std::size_t old = kept - 1;
  if (old <= SampledVersions) {
    for (std::size_t k = 0; k < old; ++k) samples.push_back(k);
    return samples;
  }
  // Spreads from 0 to old - 1; as old exceeds SampledVersions, no index repeats.
  for (std::size_t j = 0; j < SampledVersions; ++j)
    samples.push_back(j * (old - 1) / (SampledVersions - 1));
  return samples;
}

std::int64_t insertionsBefore(std::size_t k, std::size_t kept, std::int64_t every,
                              std::int64_t insertions) {
  // With 250 insertions and every = 100, versions 0, 1 and 2 follow insertions 100, 200 and 250.
  if (k + 1 == kept) return insertions;
  return static_cast<std::int64_t>(k + 1) * every;
}

std::string changedVersionText(std::size_t k, std::int64_t insertion, const char* what) {
  return "kept version " + std::to_string(k + 1) + " (after insertion " +
         std::to_string(insertion) + ") changed: its " + what +
         " is not that of a plain replay";
}
