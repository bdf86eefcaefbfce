// Failures that make the benchmark's figures meaningless (a kept version that changed): each
// benchmark that finds one ends as an error, and the binary then exits with status 1 instead of
// reporting figures beside it as though they were sound.
#pragma once

#include <string>
#include <vector>

void recordBenchFailure(std::string failure);

[[nodiscard]] const std::vector<std::string>& benchFailures();
