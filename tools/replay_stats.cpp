// replay_stats: replays a trace (the built-in one, or --trace FILE) into both structures with
// their counters on and prints the final structures' figures, every counter and the work
// fingerprints, as a table or (--json) as one JSON object that a port of the benchmark to
// another language can print too and compare with diff.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_breaks_of.h"
#include "gap/gap_verify.h"
#include "rope/rope_verify.h"
#include "tools/atomic_output_file.h"
#include "tools/command_option.h"
#include "tools/escaped_text.h"
#include "tools/gap_stats.h"
#include "tools/replay_mode.h"
#include "tools/rope_stats.h"
#include "tools/sha256_digest.h"
#include "tools/stats_report.h"
#include "tools/step_log.h"
#include "tools/trace_file.h"

namespace {

constexpr char Usage[] =
    "usage: replay_stats [--json] [--trace FILE] [--persistent] [--steps FILE [--digest-every K]]\n"
    "Replays the built-in editing trace (or FILE, in the public editing-traces format, gzip or\n"
    "plain JSON) into the gap buffer and the line rope and prints their final figures, path\n"
    "counters and fingerprints (--json: as one JSON object on one line).\n"
    "  --persistent     insert through the persistent insert, which builds each version beside\n"
    "                   the last, instead of in place as the programs do (the output is the same)\n"
    "  --steps FILE     also write the step log, one JSON line per patch, to FILE (- for standard\n"
    "                   output, which then holds the log alone); FILE appears once the log is\n"
    "                   complete, and is never the trace file\n"
    "  --digest-every K add the three fingerprints to every K-th patch line of the step log\n";

// The name and version of the JSON object's format, its first member.
constexpr char StatsFormat[] = "edit-replay-stats/1";

struct Options {
  bool json = false;
  ReplayMode mode = ReplayMode::InPlace;
  const char* tracePath = nullptr;
  const char* stepsPath = nullptr;
  std::int64_t digestEvery = 0;
  bool help = false;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  // The value of the option at argv[i], given as `--name VALUE` or `--name=VALUE`; null when
  // argv[i] is not that option. `wants` names the value a missing one would have been.
  auto valueOf = [&](int& i, const char* name, const char* wants) -> const char* {
    const char* value = nullptr;
    if (takeOption(name, argc, argv, i, value) == OptionTaken::Missing)
      throw UsageError{std::string(name) + " wants " + wants};
    return value;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--persistent") {
      options.mode = ReplayMode::Persistent;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (const char* trace = valueOf(i, "--trace", "a file")) {
      options.tracePath = trace;
    } else if (const char* steps = valueOf(i, "--steps", "a file")) {
      options.stepsPath = steps;
    } else if (const char* every = valueOf(i, "--digest-every", "a number")) {
      options.digestEvery = parseCount("--digest-every", every);
    } else {
      throw UsageError{"unknown argument " + quotedForTerminal(arg)};
    }
  }
  if (options.digestEvery > 0 && options.stepsPath == nullptr)
    throw UsageError{"--digest-every needs --steps"};
  return options;
}

// Whether the step log would go to the file the trace is read from (the same file by device and
// inode: another path to it, a link), which the log would replace. Only a regular file counts: a
// terminal or a pipe can be read from and written to at once.
bool logReplacesTrace(const Options& options) {
  if (options.stepsPath == nullptr) return false;
  const bool logToOutput = std::strcmp(options.stepsPath, "-") == 0;
  const bool traceFromInput = options.tracePath && std::strcmp(options.tracePath, "-") == 0;
  struct stat log, trace;
  const int logKnown = logToOutput ? ::fstat(STDOUT_FILENO, &log) : ::stat(options.stepsPath, &log);
  if (logKnown != 0 || !S_ISREG(log.st_mode)) return false;
  if (options.tracePath == nullptr) return false;  // the built-in trace is read from no file
  const int traceKnown =
      traceFromInput ? ::fstat(STDIN_FILENO, &trace) : ::stat(options.tracePath, &trace);
  return traceKnown == 0 && log.st_dev == trace.st_dev && log.st_ino == trace.st_ino;
}

// Writes `text` to standard output and flushes it; false when the write failed.
bool writeOut(std::string_view text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
  return std::cout.good();
}

// The figures of the trace and of the text both structures hold at its end.
std::vector<StatsNode> traceFigures(const FileTrace& trace, const std::string& finalText) {
  std::int64_t nonEmpty = 0, entries = 0;
  for (const FilePatch& patch : trace.patches) {
    if (patch.text().empty()) continue;
    ++nonEmpty;
    entries += lineBreaksOf(patch.text()).count();
  }
  return {
      StatsNode::makeString("trace", "trace", trace.name),
      StatsNode::makeInteger("patches", "patches", static_cast<std::int64_t>(trace.patches.size())),
      StatsNode::makeInteger("nonempty_patches", "non-empty patches", nonEmpty),
      StatsNode::makeInteger("final_length", "characters of the final text",
                             static_cast<std::int64_t>(finalText.size())),
      StatsNode::makeInteger("line_break_entries", "line-break entries of the inserted texts",
                             entries),
      StatsNode::makeString("text_sha256", "fingerprint of the final text (SHA-256)",
                            sha256Hex(finalText)),
  };
}

// The structures' replays of one trace end with different texts: a fault in one of them.
int refuseDifferentTexts() {
  std::cerr << "replay_stats: the gap buffer and the rope end with different texts\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A file at its size limit (ulimit -f) is a failed write, told in one line, not a death by
  // SIGXFSZ that leaves the output cut off.
  std::signal(SIGXFSZ, SIG_IGN);
  Options options;
  try {
    options = parseOptions(argc, argv);
    if (!options.help && logReplacesTrace(options)) {
      const bool logToOutput = std::strcmp(options.stepsPath, "-") == 0;
      throw UsageError{(logToOutput ? std::string("standard output (--steps -)")
                                    : "--steps " + quotedForTerminal(options.stepsPath)) +
                       " is the trace file itself"};
    }
  } catch (const UsageError& error) {
    std::cerr << "replay_stats: " << error.what << "; try --help\n";
    return 2;
  }
  if (options.help) {
    if (writeOut(Usage)) return 0;
    std::cerr << "replay_stats: writing the help failed: " << std::strerror(errno) << '\n';
    return 1;
  }
  try {
    const FileTrace trace = options.tracePath ? readTraceFile(options.tracePath) : builtinTrace();
    GapReport gap;
    RopeReport rope;
    const bool logToOutput = options.stepsPath && std::strcmp(options.stepsPath, "-") == 0;
    if (options.stepsPath) {
      std::unique_ptr<AtomicOutputFile> file;
      if (!logToOutput) {
        try {
          file = std::make_unique<AtomicOutputFile>(options.stepsPath);
        } catch (const OutputFileError& error) {
          std::cerr << "replay_stats: cannot write the step log "
                    << quotedForTerminal(options.stepsPath) << ": " << error.what() << '\n';
          return 1;
        }
      }
      std::ostream& out = logToOutput ? std::cout : file->stream();
      const StepLogReplay replay = replayWithStepLog(trace, options.mode, options.digestEvery, out);
      try {
        if (file) {
          file->commit();
        } else if (!out.flush()) {
          throw OutputFileError(std::strerror(errno));
        }
      } catch (const OutputFileError& error) {
        std::cerr << "replay_stats: writing the step log failed: " << error.what() << '\n';
        return 1;
      }
      // The log is the whole output: the texts are still compared, but no report is made.
      if (logToOutput) {
        if (gapText(replay.gap) != ropeText(replay.rope)) return refuseDifferentTexts();
        return 0;
      }
      gap = gapReportOf(replay.gap, replay.gapCounters);
      rope = ropeReportOf(replay.rope, replay.ropeCounters);
    } else {
      gap = gapReplayReport(trace.patches, options.mode);
      rope = ropeReplayReport(trace.patches, options.mode);
    }
    if (gap.text != rope.text) return refuseDifferentTexts();
    std::vector<StatsNode> members = {
        StatsNode::makeString("format", "format of this report", StatsFormat)};
    for (StatsNode& figure : traceFigures(trace, gap.text)) members.push_back(std::move(figure));
    members.push_back(std::move(gap.figures));
    members.push_back(std::move(rope.figures));
    const StatsNode root = StatsNode::makeGroup("", "", std::move(members));
    std::ostringstream report;
    if (options.json)
      writeJson(report, root);
    else
      writeTable(report, root);
    if (!writeOut(report.str())) {
      std::cerr << "replay_stats: writing the output failed: " << std::strerror(errno) << '\n';
      return 1;
    }
  } catch (const TraceFileError& error) {
    std::cerr << "replay_stats: " << error.what() << '\n';
    return 1;
  } catch (const Failure& failure) {
    char message[128];
    std::size_t n = failure.formatMessage(message, sizeof message);
    std::cerr << "replay_stats: the replay failed: " << std::string(message, n) << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "replay_stats: out of memory\n";
    return 1;
  }
  return 0;
}
