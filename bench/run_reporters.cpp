#include "bench/run_reporters.h"

#include <cerrno>
#include <cstring>
#include <utility>

bool isReportFormat(std::string_view format) {
  return format == "console" || format == "json" || format == "csv";
}

std::unique_ptr<benchmark::BenchmarkReporter> reporterOf(
    std::string_view format, benchmark::ConsoleReporter::OutputOptions options) {
  if (format == "json") return std::make_unique<benchmark::JSONReporter>();
  // Deprecated, yet still one of the formats the options name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (format == "csv") return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
  return std::make_unique<benchmark::ConsoleReporter>(options);
}

RunReporters::RunReporters(std::unique_ptr<benchmark::BenchmarkReporter> display,
                           std::unique_ptr<benchmark::BenchmarkReporter> file,
                           std::optional<std::string> outFile)
    : display_(std::move(display)), file_(std::move(file)), outFile_(std::move(outFile)) {
  SetErrorStream(&heldBack_);
}

bool RunReporters::ReportContext(const Context& context) {
  started_ = true;
  if (outFile_) {
    errno = 0;
    out_.open(*outFile_, std::ios::out | std::ios::trunc);
    if (!out_.is_open()) {
      openFailure_ = errno != 0 ? std::strerror(errno) : "it cannot be opened";
      return false;  // no benchmark runs
    }
    file_->SetOutputStream(&out_);
    file_->SetErrorStream(&out_);
    // The file's context first, written through at once: a file that takes no write (a full
    // device) stops the run before anything is displayed.
    filing_ = true;
    const bool filed = file_->ReportContext(context);
    if (!out_.flush()) return false;
    displaying_ = true;
    return display_->ReportContext(context) && filed;
  }
  displaying_ = true;
  return display_->ReportContext(context);
}

void RunReporters::ReportRuns(const std::vector<Run>& runs) {
  display_->ReportRuns(runs);
  if (filing_) file_->ReportRuns(runs);
}

// Only a reporter that began its report ends it (Google Benchmark ends them all).
void RunReporters::Finalize() {
  if (displaying_) display_->Finalize();
  if (filing_) file_->Finalize();
}

std::optional<std::string> RunReporters::outFileFailure() {
  if (!outFile_) return std::nullopt;
  if (openFailure_) return openFailure_;
  if (!out_.is_open()) return std::nullopt;  // no benchmark ran: nothing was to be written
  out_.flush();
  const bool written = out_.good();
  out_.close();
  if (written && !out_.fail()) return std::nullopt;
  return std::string("a write to it failed");
}
