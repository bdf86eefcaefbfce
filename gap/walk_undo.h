// `WalkUndo`: what a walk of the gap has changed, kept until the insertion is done, so that a
// failure anywhere in the walk or in the placement after it puts the buffer back as it was.
//
// While the cells of S and of the piece it meets are the buffer's alone (always, in a replay),
// a pass changes them in place and records how: a pushed piece's two cells move over to the
// other side's lists as they are (only counted), a joined piece's cells are taken out of their
// lists and kept, with the elements that the joined piece replaced. Undone, the passes run
// backwards: moved cells move back, kept cells go back in front, old elements back into their
// cells. Once the insertion is done, the kept cells and elements are freed, as the passes would
// have freed them. Nothing here allocates but the room for a join's record, taken before the
// join changes a list.
//
// At the first pass that meets a cell another buffer holds too, the walk keeps a copy of the
// buffer as it stands: from there on every step builds new cells beside the copy's, and a
// failure first puts the copy back, then undoes the passes made before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "common/block_memory.h"
#include "common/line_break_array.h"
#include "common/text.h"
#include "gap/gap_buffer.h"
#include "gap/gap_side.h"
#include "gap/join_and_cut_rules.h"

namespace gap_detail {

template <GapSide Side>
class WalkUndo {
 public:
  explicit WalkUndo(const GapBuffer& buffer) noexcept
      : cursor_(buffer.cursor), lineCount_(buffer.lineCount) {}
  WalkUndo(const WalkUndo&) = delete;
  WalkUndo& operator=(const WalkUndo&) = delete;
  ~WalkUndo() {
    for (std::int64_t i = 0; i < joins_; ++i) {
      TextList::destroyDetached(records_[i].sText);
      BreaksList::destroyDetached(records_[i].sBreaks);
      records_[i].~JoinRecord();
    }
    if (records_ != inlineRecords()) freeBlock(records_, byteCount(capacity_));
  }

  [[nodiscard]] bool keepsCopy() const noexcept { return copy_.has_value(); }

  // A copy of the buffer as it stands; from here on the steps build new cells beside it.
  void keepCopy(const GapBuffer& buffer) { copy_.emplace(buffer); }

  // S passed by being pushed: its cells move over as they are. Requires S's cells to be the
  // buffer's alone.
  void pushInPlace(GapBuffer& buffer) noexcept {
    moveFirstPiece(buffer, Side.from, Side.to);
    ++pushesSinceJoin_;
  }

  // Room for the record of one more join, allocated before the join changes a list.
  void reserveJoin() {
    if (joins_ == capacity_) [[unlikely]]
      grow();
  }

  // S passed by joining the piece it met, whose cells take the joined piece: S's cells and the
  // met piece's elements are kept. Requires reserveJoin() and all four cells the buffer's alone.
  void joinInPlace(GapBuffer& buffer, NewPiece&& joined) noexcept {
    ::new (records_ + joins_) JoinRecord{
        (buffer.*Side.to.texts).exchangeFirstInCell(std::move(joined.text)),
        (buffer.*Side.to.breaks).exchangeFirstInCell(std::move(joined.breaks)),
        (buffer.*Side.from.texts).detachFirst(), (buffer.*Side.from.breaks).detachFirst(),
        pushesSinceJoin_};
    ++joins_;
    pushesSinceJoin_ = 0;
  }

  // The buffer put back as it was before the walk.
  void undo(GapBuffer& buffer) noexcept {
    if (copy_) {
      buffer = std::move(*copy_);
      copy_.reset();
    }
    undoPushes(buffer, pushesSinceJoin_);
    pushesSinceJoin_ = 0;
    while (joins_ > 0) {
      JoinRecord& record = records_[--joins_];
      (buffer.*Side.to.texts).replaceFirstInCell(std::move(record.oldText));
      (buffer.*Side.to.breaks).replaceFirstInCell(std::move(record.oldBreaks));
      (buffer.*Side.from.texts).attachFirst(record.sText);
      (buffer.*Side.from.breaks).attachFirst(record.sBreaks);
      undoPushes(buffer, record.pushesBefore);
      record.~JoinRecord();
    }
    buffer.cursor = cursor_;
    buffer.lineCount = lineCount_;
  }

 private:
  struct JoinRecord {
    Text oldText;  // the met piece's, which the joined piece replaced in its cells
    LineBreaks oldBreaks;
    TextList::Cell* sText;  // S's cells, taken out of their lists
    BreaksList::Cell* sBreaks;
    std::int64_t pushesBefore;  // the pushes between the join before and this one
  };
  static constexpr std::int64_t InlineJoins = 4;

  static std::size_t byteCount(std::int64_t records) noexcept {
    return sizeof(JoinRecord) * static_cast<std::size_t>(records);
  }
  JoinRecord* inlineRecords() noexcept { return reinterpret_cast<JoinRecord*>(inline_); }

  // The first piece of `from`'s lists, its two cells as they are, put in front of `to`'s.
  static void moveFirstPiece(GapBuffer& buffer, SideLists from, SideLists to) noexcept {
    (buffer.*to.texts).attachFirst((buffer.*from.texts).detachFirst());
    (buffer.*to.breaks).attachFirst((buffer.*from.breaks).detachFirst());
  }

  void undoPushes(GapBuffer& buffer, std::int64_t pushes) noexcept {
    for (; pushes > 0; --pushes) moveFirstPiece(buffer, Side.to, Side.from);
  }

  // Twice the room; the records move over.
  [[gnu::noinline]] void grow() {
    const std::int64_t capacity = 2 * capacity_;
    auto* records = static_cast<JoinRecord*>(allocateBlock(byteCount(capacity)));
    for (std::int64_t i = 0; i < joins_; ++i) {
      ::new (records + i) JoinRecord(std::move(records_[i]));
      records_[i].~JoinRecord();
    }
    if (records_ != inlineRecords()) freeBlock(records_, byteCount(capacity_));
    records_ = records;
    capacity_ = capacity;
  }

  std::int32_t cursor_;
  std::int32_t lineCount_;
  std::int64_t pushesSinceJoin_ = 0;
  std::int64_t joins_ = 0;
  std::int64_t capacity_ = InlineJoins;
  alignas(JoinRecord) unsigned char inline_[InlineJoins * sizeof(JoinRecord)];
  JoinRecord* records_ = inlineRecords();
  std::optional<GapBuffer> copy_;
};

}  // namespace gap_detail
