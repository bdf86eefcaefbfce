// libFuzzer target: insertions into the gap buffer, checked against the plain models of its
// text and of its shape.
#include "fuzz/insertion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzInsertions<GapAdapter>(data, size);
}
