// The benchmark binary's main: Google Benchmark's own, after taking `--trace FILE` or
// `--generate PATTERN:N` (each also as `--name=value`) off the command line and selecting that
// trace for every benchmark. The report's context names the trace and counts its patches, its
// insertions (the patches with a text) and the characters of its final text.
//
// Google Benchmark's options are checked here before any benchmark runs, each refusal one line
// with the value escaped: a format or time unit it does not know and a filter that matches no
// benchmark are usage errors (status 2), an output file that cannot be made or written is
// status 1, as is a write to standard output that fails, a size limit (SIGXFSZ) included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_failure.h"
#include "bench/bench_trace.h"
#include "bench/generated_trace.h"
#include "bench/run_reporters.h"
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

// The options of Google Benchmark that this binary reads too (the last of each counts, as in
// Google Benchmark), and those it takes off the command line: the output file is written here.
struct BenchmarkFlags {
  std::string format = "console";
  std::string outFormat = "json";
  std::optional<std::string> out;
  std::string filter = ".";
  std::string color = "auto";
  std::optional<std::string> tabular;
  std::optional<std::string> timeUnit;
};

// The value of `--NAME=VALUE` if `arg` is that option; a bare `--NAME` gives "" where `bare`.
std::optional<std::string> flagValue(std::string_view arg, std::string_view name, bool bare) {
  if (!arg.starts_with("--") || !arg.substr(2).starts_with(name)) return std::nullopt;
  const std::string_view rest = arg.substr(2 + name.size());
  if (rest.empty() && bare) return std::string();
  if (!rest.starts_with('=')) return std::nullopt;
  return std::string(rest.substr(1));
}

// Reads the flags off `args` (argv[0] first), taking off --benchmark_out and
// --benchmark_out_format.
BenchmarkFlags takeBenchmarkFlags(std::vector<char*>& args) {
  BenchmarkFlags flags;
  std::vector<char*> kept;
  for (char* arg : args) {
    const std::string_view a = arg;
    if (auto v = flagValue(a, "benchmark_out", false)) {
      flags.out = *v;
      continue;
    }
    if (auto v = flagValue(a, "benchmark_out_format", false)) {
      flags.outFormat = *v;
      continue;
    }
    if (auto v = flagValue(a, "benchmark_format", false)) flags.format = *v;
    if (auto v = flagValue(a, "benchmark_filter", false)) flags.filter = *v;
    if (auto v = flagValue(a, "benchmark_color", false)) flags.color = *v;
    if (auto v = flagValue(a, "benchmark_counters_tabular", true)) flags.tabular = *v;
    if (auto v = flagValue(a, "benchmark_time_unit", false)) flags.timeUnit = *v;
    kept.push_back(arg);
  }
  args = std::move(kept);
  return flags;
}

// The refusal of a flag whose value Google Benchmark does not take, or none.
std::optional<std::string> badFlagValue(const BenchmarkFlags& flags) {
  if (!isReportFormat(flags.format))
    return "--benchmark_format=" + quotedForTerminal(flags.format) + " is not console, json or csv";
  if (!isReportFormat(flags.outFormat))
    return "--benchmark_out_format=" + quotedForTerminal(flags.outFormat) +
           " is not console, json or csv";
  if (flags.out && flags.out->empty()) return "--benchmark_out wants a file";
  if (flags.timeUnit) {
    const std::string_view units[] = {"ns", "us", "ms", "s"};
    if (std::find(std::begin(units), std::end(units), *flags.timeUnit) == std::end(units))
      return "--benchmark_time_unit=" + quotedForTerminal(*flags.timeUnit) +
             " is not ns, us, ms or s";
  }
  if (flags.color.empty()) return "--benchmark_color wants a value";
  return std::nullopt;
}

// Google Benchmark's reading of a true flag value.
bool truthy(std::string_view value) {
  if (value.empty()) return true;
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "1" || lower == "t" || lower == "true" || lower == "y" || lower == "yes" ||
         lower == "on";
}

// The console's colours and tabular counters, as Google Benchmark sets them from its flags.
benchmark::ConsoleReporter::OutputOptions consoleOptions(const BenchmarkFlags& flags) {
  bool color = false;
  if (flags.color == "auto") {
    const char* term = std::getenv("TERM");
    color = isatty(STDOUT_FILENO) && term && std::string_view(term) != "dumb" && *term;
  } else {
    color = truthy(flags.color);
  }
  const bool tabular = flags.tabular && truthy(*flags.tabular);
  int options = benchmark::ConsoleReporter::OO_None;
  if (color) options |= benchmark::ConsoleReporter::OO_Color;
  if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
  return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

// Google Benchmark's own parse of the command line, whose messages about a value it cannot read
// (written raw to standard error) are dropped: what it leaves unread is refused after it, escaped.
void initializeQuietly(int& count, std::vector<char*>& args) {
  std::ostringstream dropped;
  std::streambuf* const errors = std::cerr.rdbuf(dropped.rdbuf());
  benchmark::Initialize(&count, args.data(), printHelp);
  std::cerr.rdbuf(errors);
}

}  // namespace

int main(int argc, char** argv) {
  // A file at its size limit is a failed write, told as one, rather than the end of the process.
  std::signal(SIGXFSZ, SIG_IGN);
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
  const BenchmarkFlags flags = takeBenchmarkFlags(args);
  if (const std::optional<std::string> bad = badFlagValue(flags)) {
    std::fprintf(stderr, "replay_bench: %s; try --help\n", bad->c_str());
    return 2;
  }
  addTraceContext();

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  initializeQuietly(count, args);
  if (count > 1) {
    std::fprintf(stderr, "replay_bench: unknown argument %s; try --help\n",
                 quotedForTerminal(args[1]).c_str());
    return 2;
  }
  RunReporters reporters(reporterOf(flags.format, consoleOptions(flags)),
                         reporterOf(flags.outFormat, benchmark::ConsoleReporter::OO_None),
                         flags.out);
  const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporters);
  benchmark::Shutdown();
  if (const std::optional<std::string> failure = reporters.outFileFailure()) {
    std::fprintf(stderr, "replay_bench: cannot write --benchmark_out=%s: %s\n",
                 quotedForTerminal(*flags.out).c_str(), failure->c_str());
    return 1;
  }
  if (matched == 0) {
    const bool compiles =
        reporters.heldBackMessages().find("Could not compile") == std::string::npos;
    std::fprintf(stderr,
                 "replay_bench: --benchmark_filter=%s %s; try --benchmark_list_tests=true\n",
                 quotedForTerminal(flags.filter).c_str(),
                 compiles ? "matches no benchmark" : "is not a regular expression");
    return 2;
  }
  if (!benchFailures().empty()) {
    const std::size_t more = benchFailures().size() - 1;
    std::fprintf(stderr, "replay_bench: %s%s\n", terminalText(benchFailures().front()).c_str(),
                 more ? (" (and " + std::to_string(more) + " more)").c_str() : "");
    return 1;
  }
  // The reporters write through both streams; a write that failed is the run's failure.
  std::cout.flush();
  if (!std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "replay_bench: writing the output failed\n");
    return 1;
  }
  return 0;
}
