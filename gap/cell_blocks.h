// `CellBlocks`: the blocks of the list cells that one step of an insertion will make, allocated
// before the step changes any list, so that a failed allocation leaves every list as it was.
// Blocks the step does not use are given back when the reserve goes.
#pragma once

#include <cstddef>

#include "common/block_memory.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/persistent_list.h"

inline constexpr std::size_t ListCellBytes = sizeof(ListCell<Text>);
static_assert(sizeof(ListCell<LineBreaks>) == ListCellBytes,
              "a text's cell and an array's cell share one block size");

template <int Capacity>
class CellBlocks {
 public:
  CellBlocks() = default;
  CellBlocks(const CellBlocks&) = delete;
  CellBlocks& operator=(const CellBlocks&) = delete;
  ~CellBlocks() {
    while (count_ > used_) freeBlock(blocks_[--count_], ListCellBytes);
  }

  // `n` more blocks; on a failure, those already allocated stay in the reserve.
  void add(int n) {
    for (; n > 0; --n) {
      blocks_[count_] = allocateBlock(ListCellBytes);
      ++count_;
    }
  }

  // The next block allocated and not yet used. Requires one.
  [[nodiscard]] void* take() noexcept { return blocks_[used_++]; }

 private:
  void* blocks_[Capacity];
  int count_ = 0;
  int used_ = 0;
};
