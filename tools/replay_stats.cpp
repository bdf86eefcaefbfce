// replay_stats: replays a trace (the built-in one, or --trace FILE) into both structures with
// their counters on and prints the final structures' figures, every counter and the work
// fingerprints, as a table or (--json) as one JSON object that a port of the benchmark to
// another language can print too and compare with diff.
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "common/line_breaks_of.h"
#include "tools/gap_stats.h"
#include "tools/rope_stats.h"
#include "tools/sha256_digest.h"
#include "tools/stats_report.h"
#include "tools/trace_file.h"

namespace {

constexpr char Usage[] =
    "usage: replay_stats [--json] [--trace FILE]\n"
    "Replays the built-in editing trace (or FILE, in the public editing-traces format, gzip or\n"
    "plain JSON) into the gap buffer and the line rope and prints their final figures, path\n"
    "counters and fingerprints (--json: as one JSON object on one line).\n";

std::string sha256Of(const std::string& bytes) {
  Sha256Digest digest;
  digest.addBytes(bytes);
  return digest.finishHex();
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
                            sha256Of(finalText)),
  };
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  const char* tracePath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc) {
      tracePath = argv[++i];
    } else if (std::strncmp(argv[i], "--trace=", 8) == 0) {
      tracePath = argv[i] + 8;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << Usage;
      return 0;
    } else {
      std::cerr << "replay_stats: unknown argument '" << argv[i] << "'\n" << Usage;
      return 2;
    }
  }
  try {
    const FileTrace trace = tracePath ? readTraceFile(tracePath) : builtinTrace();
    GapReport gap = gapReplayReport(trace.patches);
    RopeReport rope = ropeReplayReport(trace.patches);
    if (gap.text != rope.text) {
      std::cerr << "replay_stats: the gap buffer and the rope end with different texts\n";
      return 1;
    }
    std::vector<StatsNode> members = traceFigures(trace, gap.text);
    members.push_back(std::move(gap.figures));
    members.push_back(std::move(rope.figures));
    const StatsNode root = StatsNode::makeGroup("", "", std::move(members));
    if (json)
      writeJson(std::cout, root);
    else
      writeTable(std::cout, root);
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
  std::cout.flush();
  return std::cout.good() ? 0 : 1;
}
