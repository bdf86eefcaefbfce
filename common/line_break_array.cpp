#include "common/line_break_array.h"

#include <cstring>

#include "common/block_memory.h"

constinit const LineBreaksRep EmptyLineBreaksRep{{0}, 0};

namespace {
std::size_t blockBytes(std::int32_t count) {
  return sizeof(LineBreaksRep) + sizeof(std::int32_t) * static_cast<std::size_t>(count);
}
}  // namespace

LineBreaks LineBreaks::allocate(std::int32_t count, std::int32_t*& entries) {
  checkNewSize(count);
  if (count == 0) {
    entries = nullptr;
    return LineBreaks();
  }
  auto* rep = static_cast<LineBreaksRep*>(allocateBlock(blockBytes(count)));
  rep->owners = 1;
  rep->count = count;
  entries = reinterpret_cast<std::int32_t*>(rep + 1);
  return LineBreaks(rep);
}

LineBreaks LineBreaks::copyOf(std::span<const std::int32_t> source) {
  std::int32_t* entries;
  LineBreaks breaks = allocate(narrowLength(source.size()), entries);
  if (!source.empty()) std::memcpy(entries, source.data(), source.size_bytes());
  return breaks;
}

void LineBreaks::destroy(const LineBreaksRep* rep) noexcept {
  freeBlock(const_cast<LineBreaksRep*>(rep), blockBytes(rep->count));
}
