// `PersistentList<Element>`: an immutable singly linked list whose tails are shared.
//
// A cell that anyone else can see is never changed; pushing makes a new cell in front of an
// existing list, which it then shares. Each cell carries a plain (non-atomic) owner count: the
// programs are single-threaded. A handle owns one reference to its first cell; the cell owns one
// reference to the next. Releasing a long list walks it with a loop, so freeing never recurses
// however long the list is.
//
// `ListView<Element>` is a borrowed position in a list: it owns nothing and is only valid while
// some handle keeps the cells alive; it reads a list without changing any count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "common/block_memory.h"
#include "common/failure.h"
#include "common/owner_count.h"

template <class Element>
struct ListCell : OwnerCount {
  ListCell* next;  // one owned reference, or null at the end
  Element first;
};

template <class Element>
class ListView {
 public:
  using Cell = ListCell<Element>;

  constexpr ListView() noexcept = default;
  explicit constexpr ListView(const Cell* cell) noexcept : cell_(cell) {}

  bool empty() const noexcept { return cell_ == nullptr; }
  // Requires !empty().
  const Element& first() const noexcept { return cell_->first; }
  // Requires !empty().
  ListView rest() const noexcept { return ListView(cell_->next); }
  const Cell* cell() const noexcept { return cell_; }

 private:
  const Cell* cell_ = nullptr;
};

template <class Element>
class PersistentList {
 public:
  using Cell = ListCell<Element>;

  PersistentList() noexcept = default;
  PersistentList(const PersistentList& other) : cell_(other.cell_) { retain(cell_); }
  PersistentList(PersistentList&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
  PersistentList& operator=(PersistentList other) noexcept {
    std::swap(cell_, other.cell_);
    return *this;
  }
  ~PersistentList() { releaseChain(cell_); }

  // A new list: `first` in front of `rest`, whose reference the new cell takes over.
  [[nodiscard]] static PersistentList push(Element first, PersistentList rest) {
    rest.pushFront(std::move(first));
    return rest;
  }

  bool empty() const noexcept { return cell_ == nullptr; }
  // Requires !empty().
  const Element& first() const noexcept { return cell_->first; }
  ListView<Element> view() const noexcept { return ListView<Element>(cell_); }

  // Steps that turn this list into its successor in place, for an owner that drops the old list
  // as it makes the new one. Each leaves this list and every cell it shares valid, and ends with
  // the cells owned and shared exactly as building the new list beside the old one and then
  // dropping the old one would: a cell that this list alone owns is freed (its reference to the
  // rest passing to the list), one that others own too is left to them.

  // `element` in front of the list; the new cell takes over the list's reference.
  void pushFront(Element element) { pushFront(allocateBlock(sizeof(Cell)), std::move(element)); }

  // Removes the first element. Requires !empty().
  void dropFirst() {
    Cell* first = cell_;
    Cell* rest = first->next;
    if (ownersOf(first) == 1) {
      cell_ = rest;
      destroyCell(first);
      return;
    }
    retain(rest);
    --ownersOf(first);
    cell_ = rest;
  }

  // Removes the first element and returns it: moved out of a cell this list alone owned, shared
  // otherwise. Requires !empty().
  [[nodiscard]] Element takeFirst() {
    Element element;
    if (holdsFirstAlone())
      element = std::move(cell_->first);  // the cell goes with it
    else
      element = first();
    dropFirst();
    return element;
  }

  // Steps for an insertion that changes several lists at once and must leave all of them as
  // they were when it fails: it allocates the blocks of the cells it will make (`CellBlocks`)
  // and checks what could raise, and only then changes the lists, by steps that cannot fail.

  // Whether this list alone holds its first cell, which a step may then change in place.
  // Requires !empty().
  [[nodiscard]] bool holdsFirstAlone() const noexcept { return ownersOf(cell_) == 1; }

  // Raises `Overflow` where `dropFirst` would have to share the rest and its count cannot grow:
  // after this check, `dropFirst` cannot fail. Requires !empty().
  void checkDropFirst() const {
    Cell* rest = cell_->next;
    if (ownersOf(cell_) != 1 && rest != nullptr &&
        ownersOf(rest) == std::numeric_limits<std::uint32_t>::max()) [[unlikely]]
      raiseOverflow();
  }

  // `element` in front of the list, in a cell built in `block` (allocated for a `Cell`).
  void pushFront(void* block, Element&& element) noexcept {
    cell_ = ::new (block) Cell{{1}, cell_, std::move(element)};
  }

  // The first element, to be changed in place. Requires holdsFirstAlone(): nobody else can see
  // the cell.
  [[nodiscard]] Element& firstInCell() noexcept { return cell_->first; }

  // Replaces the first element in the first cell itself. Requires holdsFirstAlone(): nobody
  // else can see the cell, and a new cell would be built in its block anyway (freed and handed
  // out again at once), with the same count and the same reference to the rest. That is the
  // likely case: a replay's buffer alone holds the cells at its gap.
  void replaceFirstInCell(Element&& element) noexcept {
    cell_->first = std::move(element);
  }

  // Moving a cell that the list alone holds from one list to another, without making or freeing
  // one: `detachFirst` takes the first cell out (the list keeps the reference it held to the
  // rest), `attachFirst` puts a detached cell in front (the cell takes over the list's reference
  // to its old first). A detached cell is nobody's and refers to nothing; it goes back into a
  // list or to `destroyDetached`.

  // Requires holdsFirstAlone().
  [[nodiscard]] Cell* detachFirst() noexcept {
    Cell* first = cell_;
    cell_ = first->next;
    return first;
  }
  void attachFirst(Cell* detached) noexcept {
    detached->next = cell_;
    cell_ = detached;
  }
  static void destroyDetached(Cell* detached) noexcept { destroyCell(detached); }

  // Replaces the first element in the first cell itself and returns the old one. Requires
  // holdsFirstAlone().
  [[nodiscard]] Element exchangeFirstInCell(Element&& element) noexcept {
    return std::exchange(cell_->first, std::move(element));
  }

 private:
  // Cells are only ever made at run time, so a live cell's count is never the 0 of a block that
  // lives for the whole run, and it is counted without testing for that.
  static std::uint32_t& ownersOf(Cell* cell) noexcept { return cell->owners; }

  // A count that would wrap raises `Overflow` and stays as it was.
  static void retain(Cell* cell) {
    if (cell == nullptr) return;
    std::uint32_t& owners = ownersOf(cell);
    if (owners == std::numeric_limits<std::uint32_t>::max()) [[unlikely]]
      raiseOverflow();
    ++owners;
  }

  // Destroys a cell whose last owner has left, without touching the rest it refers to.
  static void destroyCell(Cell* cell) noexcept {
    cell->~Cell();
    freeBlock(cell, sizeof(Cell));
  }

  // Drops one reference to `cell` and frees every cell that thereby loses its last owner.
  static void releaseChain(Cell* cell) noexcept {
    while (cell != nullptr && --ownersOf(cell) == 0) {
      Cell* next = cell->next;
      destroyCell(cell);
      cell = next;
    }
  }

  Cell* cell_ = nullptr;  // changed only where this list alone holds it (holdsFirstAlone)
};
