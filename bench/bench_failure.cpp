/*
 * Keeps the reported failures in order in one list, built on first use and only added to.
 */
#include "bench/bench_failure.h"

#include <utility>

namespace {

std::vector<std::string>& failures() {
  static std::vector<std::string> recorded;
  return recorded;
}

}  // namespace

void recordBenchFailure(std::string failure) { failures().push_back(std::move(failure)); }

const std::vector<std::string>& benchFailures() { return failures(); }
