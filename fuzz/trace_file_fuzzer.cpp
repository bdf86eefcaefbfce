// libFuzzer target: the trace file reader on arbitrary bytes (plain or gzip-compressed JSON).
//
// The input is written to one temporary file, which the reader opens as a trace file. A file
// the reader cannot use must be refused with a TraceFileError whose text is one line naming the
// file; any other exception, or a crash, is a fault. A file it accepts is then replayed, up to
// its first few hundred patches, into both structures, each checked against the plain model.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/failure.h"
#include "common/line_breaks_of.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/structure_adapters.h"
#include "tools/trace_file.h"

namespace {

// The one temporary file of this process, removed at exit.
const std::string& tracePath() {
  static const std::string path = [] {
    char name[] = "/tmp/trace_file_fuzzer_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(tracePath().c_str()); });
    return std::string(name);
  }();
  return path;
}

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

template <class Adapter>
void replay(const FileTrace& trace) {
  constexpr std::size_t MostPatches = 300;
  typename Adapter::Structure s = Adapter::empty();
  BreakModel model;
  for (std::size_t i = 0; i < trace.patches.size() && i < MostPatches; ++i) {
    const FilePatch& patch = trace.patches[i];
    if (patch.text().empty()) continue;
    const LineBreaks breaks = lineBreaksOf(patch.text());
    try {
      s = Adapter::insert(std::move(s), patch.position, patch.text(), breaks);
    } catch (const Failure&) {
      fault(std::string(Adapter::Name) + ": a patch of a trace file raised a failure");
    }
    model.insert(patch.position, patch.text().view());
    if (std::string problem = checkAgainstModel<Adapter>(s, model); !problem.empty())
      fault(std::string(Adapter::Name) + ", patch " + std::to_string(i) + ": " + problem);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = tracePath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  FileTrace trace;
  try {
    trace = readTraceFile(path);
  } catch (const TraceFileError& error) {
    const std::string what = error.what();
    if (what.rfind(path + ": ", 0) != 0) fault("a refusal that does not name the file: " + what);
    for (char c : what)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) fault("a refusal of more than one line");
    return 0;
  }
  for (const FilePatch& patch : trace.patches)
    for (char c : patch.text().view())
      if (static_cast<unsigned char>(c) > 0x7f) fault("an accepted text outside ASCII");
  replay<GapAdapter>(trace);
  replay<RopeAdapter>(trace);
  return 0;
}
