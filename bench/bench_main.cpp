// The benchmark binary's main: Google Benchmark's own, after taking `--trace FILE` (or
// `--trace=FILE`) off the command line and selecting that trace for every benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_trace.h"
#include "tools/trace_file.h"

namespace {

void printHelp() {
  std::fputs(
      "replay_bench [--trace FILE] [Google Benchmark options]\n"
      "  --trace FILE  replay this trace file (public editing-traces JSON, gzip-compressed or\n"
      "                plain) instead of the built-in trace\n",
      stdout);
  benchmark::PrintDefaultHelp();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::optional<std::string> tracePath;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && arg == "--trace") {
      if (i + 1 == argc) {
        std::fputs("replay_bench: --trace needs a file\n", stderr);
        return 2;
      }
      tracePath = argv[++i];
    } else if (i > 0 && arg.starts_with("--trace=")) {
      tracePath = std::string(arg.substr(8));
    } else {
      args.push_back(argv[i]);
    }
  }
  if (tracePath) {
    try {
      selectBenchTrace(readTraceFile(*tracePath));
    } catch (const TraceFileError& e) {
      std::fprintf(stderr, "replay_bench: %s\n", e.what());
      return 1;
    }
  }
  benchmark::AddCustomContext("trace", benchTraceName());

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data(), printHelp);
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
