// The whole-process baseline: the built-in trace replayed into a std::string inside the same
// frame as the two programs (no arguments, no output; the text is never torn down).
#include <string>

#include "common/program_frame.h"
#include "trace/edit_trace.h"

int main() {
  runProgram(StandardOutput::Untouched, [] {
    auto* text = new std::string;  // left alive at exit, as the programs leave their structures
    for (const TracePatch& patch : EditTrace) {
      const std::string_view s = patch.textView();
      if (s.empty()) continue;
      text->insert(static_cast<std::size_t>(patch.position), s);
    }
  });
}
