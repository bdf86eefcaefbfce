// The reporters replay_bench runs with, made by the binary itself rather than by Google
// Benchmark, so that what goes wrong is seen: the display on standard output in the format of
// --benchmark_format, and, where --benchmark_out names a file, the same runs in the format of
// --benchmark_out_format, written to that file by a stream this binary owns and checks. The
// file is made only once a benchmark is about to run; one that cannot be made stops the run
// before any benchmark does. Google Benchmark's own messages about the command line (a filter
// that matches nothing or does not compile) are held back, for main to say in one escaped line.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The formats Google Benchmark writes.
[[nodiscard]] bool isReportFormat(std::string_view format);

// A reporter of `format` (one that isReportFormat), with the console's colours and tabular
// counters as `options` says.
[[nodiscard]] std::unique_ptr<benchmark::BenchmarkReporter> reporterOf(
    std::string_view format, benchmark::ConsoleReporter::OutputOptions options);

class RunReporters : public benchmark::BenchmarkReporter {
 public:
  // `outFile`: the file of --benchmark_out, written by `file`; none without one.
  RunReporters(std::unique_ptr<benchmark::BenchmarkReporter> display,
               std::unique_ptr<benchmark::BenchmarkReporter> file,
               std::optional<std::string> outFile);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  // Whether a benchmark began to run (the context was reported).
  [[nodiscard]] bool started() const { return started_; }
  // What Google Benchmark said about the command line before running anything.
  [[nodiscard]] std::string heldBackMessages() const { return heldBack_.str(); }
  // Why --benchmark_out's file failed (it could not be made, or a write to it failed), or none:
  // checked once the run is done, after the file is closed.
  [[nodiscard]] std::optional<std::string> outFileFailure();

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::unique_ptr<benchmark::BenchmarkReporter> file_;
  std::optional<std::string> outFile_;
  std::ofstream out_;
  std::optional<std::string> openFailure_;
  std::ostringstream heldBack_;
  bool started_ = false;
  bool displaying_ = false;  // the display reported the context
  bool filing_ = false;      // so did the file
};
