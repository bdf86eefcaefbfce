// The benchmark binary's main: Google Benchmark's own, after taking `--trace FILE` (or
// `--trace=FILE`) off the command line and selecting that trace for every benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_trace.h"
#include "tools/trace_file.h"

namespace {

// An argument as a message may show it: control characters and bytes outside ASCII as \xHH.
std::string printable(std::string_view arg) {
  std::string out;
  for (const char c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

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
        std::fputs("replay_bench: --trace wants a file; try --help\n", stderr);
        return 2;
      }
      tracePath = argv[++i];
    } else if (i > 0 && arg.starts_with("--trace=")) {
      tracePath = std::string(arg.substr(8));
    } else if (i > 0 && (arg == "--help" || arg == "-h")) {
      printHelp();
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      std::fputs("replay_bench: writing the help failed\n", stderr);
      return 1;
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
  if (count > 1) {
    std::fprintf(stderr, "replay_bench: unknown argument \"%s\"; try --help\n",
                 printable(args[1]).c_str());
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
