// frame_probe MODE KIND: runs the program frame around a body that raises one failure.
// MODE is "prepared" (the frame of gap_replay) or "untouched" (that of rope_replay); KIND is a
// failure kind's name, "out-of-memory" (a std::bad_alloc thrown), "heap-exhausted" (what
// `operator new` does when the heap refuses: it calls the installed new handler, and throws only
// if there is none), or "none" for a body that succeeds.
#include <cstring>
#include <new>

#include "common/checked.h"
#include "common/program_frame.h"

int main(int argc, char** argv) {
  const bool prepared = argc > 1 && std::strcmp(argv[1], "prepared") == 0;
  const char* kind = argc > 2 ? argv[2] : "none";
  runProgram(prepared ? StandardOutput::Prepared : StandardOutput::Untouched, [kind] {
    auto is = [kind](const char* name) { return std::strcmp(kind, name) == 0; };
    if (is("Overflow")) (void)checkedAdd(0x7fffffff, 1);
    if (is("Size")) checkNewSize(-1);
    if (is("Subscript")) checkIndex(3, 3);
    if (is("Fail")) (void)narrowLength(std::size_t{1} << 31);
    if (is("AuxConstructor")) raiseAuxConstructor();
    if (is("SysErr")) raiseSysErr();
    if (is("out-of-memory")) throw std::bad_alloc();
    if (is("heap-exhausted")) {
      // The handler is to end the run; should there be none, or should it return, the body ends
      // normally and the run with status 0.
      if (std::new_handler handler = std::get_new_handler()) handler();
    }
  });
}
