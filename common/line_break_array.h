// `LineBreaks`: the line-break array of one text, shared like the text itself.
//
// One entry per line break, in strictly ascending order, each the offset (from 0 at the text's
// first character) of the first character of the break. Arrays made at run time live in one
// block (the header followed by the entries) and are freed with their last owner; the empty
// array is one shared constant.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "common/checked.h"
#include "common/owner_count.h"
#include "common/sequence_block.h"

struct LineBreaksRep : OwnerCount {
  std::int32_t count;
  // `count` entries follow the header.
  const std::int32_t* entries() const noexcept {
    return reinterpret_cast<const std::int32_t*>(this + 1);
  }
};
static_assert(sizeof(LineBreaksRep) == 8 && alignof(LineBreaksRep) == 4);

// The one shared empty array, visible here so that tests for it fold away where it is known.
inline constexpr LineBreaksRep EmptyLineBreaksRep{{0}, 0};

// An array that one handle alone holds, open to change within its block: made only by that
// handle's `editInPlace`, where nobody else can see the array. Empty (false) where the array may
// not be changed so.
class LineBreaksEdit {
 public:
  // The empty edit: nothing may be changed.
  LineBreaksEdit() noexcept = default;
  explicit operator bool() const noexcept { return rep_ != nullptr; }
  std::int32_t* entries() const noexcept { return reinterpret_cast<std::int32_t*>(rep_ + 1); }
  // Requires `count` entries to fit the block (what `editInPlace` was asked for, or the count
  // before).
  void setCount(std::int32_t count) const noexcept { rep_->count = count; }

 private:
  friend class LineBreaks;
  explicit LineBreaksEdit(LineBreaksRep* rep) noexcept : rep_(rep) {}
  LineBreaksRep* rep_ = nullptr;
};

class LineBreaks {
 public:
  LineBreaks() noexcept : rep_(&EmptyLineBreaksRep) {}
  LineBreaks(const LineBreaks& other) : rep_(other.rep_) { retainBlock(*rep_); }
  LineBreaks(LineBreaks&& other) noexcept
      : rep_(std::exchange(other.rep_, &EmptyLineBreaksRep)) {}
  LineBreaks& operator=(LineBreaks other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  friend void swap(LineBreaks& a, LineBreaks& b) noexcept { std::swap(a.rep_, b.rep_); }
  // The block is given back inline: arrays are dropped on nearly every insertion.
  ~LineBreaks() {
    if (releaseBlock(*rep_)) freeSequenceBlock<LineBreaksRep, std::int32_t>(rep_, rep_->count);
  }

  // A new array of exactly `count` entries, which the caller writes through `entries`, in
  // ascending order of index, before sharing the array. Requires 0 <= count (`Size`); the count
  // 0 gives the shared empty array and allocates nothing.
  [[nodiscard]] static LineBreaks allocate(std::int32_t count, std::int32_t*& entries);

  // A new array holding a copy of `entries`.
  [[nodiscard]] static LineBreaks copyOf(std::span<const std::int32_t> entries);

  std::int32_t count() const noexcept { return rep_->count; }
  bool empty() const noexcept { return rep_->count == 0; }
  const std::int32_t* data() const noexcept { return rep_->entries(); }
  std::span<const std::int32_t> entries() const noexcept {
    return {rep_->entries(), static_cast<std::size_t>(rep_->count)};
  }
  // Entry `index`; requires 0 <= index < count() (`Subscript`).
  std::int32_t at(std::int32_t index) const {
    checkIndex(index, rep_->count);
    return rep_->entries()[index];
  }

  // The array open to change in place up to `count` entries, where this handle alone holds it
  // (an array made at run time with one owner: never a trace text's nor the empty array) and
  // its block holds that many; an empty edit otherwise.
  [[nodiscard]] LineBreaksEdit editInPlace(std::int32_t count) noexcept {
    if (rep_->owners != 1 ||
        !sequenceBlockHolds<LineBreaksRep, std::int32_t>(rep_->count, count))
      return LineBreaksEdit();
    // An array with an owner count was made at run time (`allocate`), never a const object.
    return LineBreaksEdit(const_cast<LineBreaksRep*>(rep_));
  }

  // The storage behind the array: equal for two handles that share one array.
  const LineBreaksRep* rep() const noexcept { return rep_; }

 private:
  explicit LineBreaks(const LineBreaksRep* rep) noexcept : rep_(rep) {}

  const LineBreaksRep* rep_;
};

inline LineBreaks LineBreaks::allocate(std::int32_t count, std::int32_t*& entries) {
  LineBreaksRep* rep = allocateSequenceBlock<LineBreaksRep, std::int32_t>(count);
  if (rep == nullptr) {
    entries = nullptr;
    return LineBreaks();
  }
  rep->owners = 1;
  rep->count = count;
  entries = reinterpret_cast<std::int32_t*>(rep + 1);
  return LineBreaks(rep);
}
