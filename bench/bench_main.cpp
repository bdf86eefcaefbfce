// The benchmark binary's main: Google Benchmark's own, after taking `--trace FILE` or
// `--generate PATTERN:N` (each also as `--name=value`) off the command line and selecting that
// trace for every benchmark. The report's context names the trace and counts its patches, its
// insertions (the patches with a text) and the characters of its final text.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_trace.h"
#include "bench/generated_trace.h"
#include "tools/command_option.h"
#include "tools/escaped_text.h"
#include "tools/trace_file.h"

namespace {

void printHelp() {
  std::printf(
      "replay_bench [--trace FILE | --generate PATTERN:N] [Google Benchmark options]\n"
      "  --trace FILE  replay this trace file (public editing-traces JSON, gzip-compressed or\n"
      "                plain) instead of the built-in trace\n"
      "  --generate PATTERN:N\n"
      "                replay N insertions (1 to %d) of a text that never joins, at the\n"
      "                middle of the text (middle), at its start and end in turn (ends) or at\n"
      "                random positions (random)\n",
      static_cast<int>(MaxGeneratedInsertions));
  benchmark::PrintDefaultHelp();
}

// `PATTERN:N` as a generated trace, or none.
std::optional<FileTrace> generatedTraceOf(std::string_view patternAndCount) {
  const std::size_t colon = patternAndCount.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<GeneratedPattern> pattern =
      generatedPatternNamed(patternAndCount.substr(0, colon));
  const std::string_view count = patternAndCount.substr(colon + 1);
  std::int32_t insertions = 0;
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), insertions);
  if (!pattern || error != std::errc() || end != count.data() + count.size() || insertions < 1 ||
      insertions > MaxGeneratedInsertions)
    return std::nullopt;
  return generatedTrace(*pattern, insertions);
}

// The figures of the selected trace that the report's context carries.
void addTraceContext() {
  std::int64_t insertions = 0, finalLength = 0;
  for (const FilePatch& patch : benchPatches()) {
    if (patch.text().empty()) continue;
    ++insertions;
    finalLength += patch.text().length();
  }
  benchmark::AddCustomContext("trace", benchTraceName());
  benchmark::AddCustomContext("patches", std::to_string(benchPatches().size()));
  benchmark::AddCustomContext("insertions", std::to_string(insertions));
  benchmark::AddCustomContext("final_length", std::to_string(finalLength));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = {argv[0]};
  std::optional<std::string> tracePath;
  std::optional<std::string> patternAndCount;
  // The options that take a value, and what the value is.
  const struct {
    const char* name;
    const char* wants;
    std::optional<std::string>& value;
  } valueOptions[] = {{"--trace", "a file", tracePath},
                      {"--generate", "PATTERN:N", patternAndCount}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printHelp();
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      std::fputs("replay_bench: writing the help failed\n", stderr);
      return 1;
    }
    OptionTaken taken = OptionTaken::No;
    for (const auto& option : valueOptions) {
      const char* value = nullptr;
      taken = takeOption(option.name, argc, argv, i, value);
      if (taken == OptionTaken::Missing) {
        std::fprintf(stderr, "replay_bench: %s wants %s; try --help\n", option.name, option.wants);
        return 2;
      }
      if (taken == OptionTaken::Yes) {
        option.value = value;
        break;
      }
    }
    if (taken == OptionTaken::No) args.push_back(argv[i]);
  }
  if (tracePath && patternAndCount) {
    std::fputs("replay_bench: --trace and --generate exclude each other; try --help\n", stderr);
    return 2;
  }
  if (patternAndCount) {
    std::optional<FileTrace> generated = generatedTraceOf(*patternAndCount);
    if (!generated) {
      std::fprintf(stderr,
                   "replay_bench: --generate %s is not middle, ends or random, a colon and "
                   "1 to %d insertions; try --help\n",
                   quotedForTerminal(*patternAndCount).c_str(), MaxGeneratedInsertions);
      return 2;
    }
    selectBenchTrace(std::move(*generated));
  }
  if (tracePath) {
    try {
      selectBenchTrace(readTraceFile(*tracePath));
    } catch (const TraceFileError& e) {
      std::fprintf(stderr, "replay_bench: %s\n", e.what());
      return 1;
    }
  }
  addTraceContext();

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data(), printHelp);
  if (count > 1) {
    std::fprintf(stderr, "replay_bench: unknown argument %s; try --help\n",
                 quotedForTerminal(args[1]).c_str());
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The reporters write through both streams; a write that failed is the run's failure.
  std::cout.flush();
  if (!std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "replay_bench: writing the output failed\n");
    return 1;
  }
  return 0;
}
