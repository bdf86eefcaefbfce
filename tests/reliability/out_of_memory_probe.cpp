// out_of_memory_probe gap|rope N: replays the built-in trace into the structure inside the
// programs' frame, with every allocation after the N-th insertion failing.
//
// The global allocation functions are replaced here (and only in this probe): once armed, each
// one writes "allocation refused after insertion K" to standard output (where the programs
// write nothing) and throws std::bad_alloc, as an exhausted heap would.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/program_frame.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "rope/line_rope.h"
#include "tests/support/replaced_allocation.h"
#include "trace/replay_loop.h"

namespace {

std::int64_t insertions = 0;
bool armed = false;

[[noreturn]] void refuse() {
  char line[64];
  const int n = std::snprintf(line, sizeof line, "allocation refused after insertion %lld\n",
                              static_cast<long long>(insertions));
  ssize_t ignored = ::write(1, line, static_cast<std::size_t>(n));
  (void)ignored;
  armed = false;  // the report itself may allocate; one refusal is enough
  throw std::bad_alloc();
}

}  // namespace

void* replacedAllocate(std::size_t bytes) {
  if (armed) refuse();
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}

int main(int argc, char** argv) {
  const bool gap = argc > 1 && std::strcmp(argv[1], "gap") == 0;
  const std::int64_t armAfter = argc > 2 ? std::atoll(argv[2]) : 0;
  runProgram(gap ? StandardOutput::Prepared : StandardOutput::Untouched, [&] {
    auto count = [&] {
      if (++insertions == armAfter) armed = true;
    };
    if (gap) {
      GapBuffer buffer = emptyGapBuffer();
      replayEditTrace(buffer, [&](const GapBuffer& b, std::int32_t position, const Text& text,
                                  const LineBreaks& textBreaks) {
        GapBuffer next = insert(b, position, text, textBreaks);
        count();
        return next;
      });
    } else {
      LineRope rope;
      replayEditTrace(rope, [&](const LineRope& r, std::int32_t position, const Text& text,
                                const LineBreaks& textBreaks) {
        LineRope next = insert(r, text, textBreaks, position);
        count();
        return next;
      });
    }
  });
}
