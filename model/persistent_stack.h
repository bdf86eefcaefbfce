// A persistent singly linked list, used as a stack: pushing or taking off the first element
// makes a new list that shares every cell after it with the old one, which stays as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "model/released_by_loop.h"

namespace plain_model {

template <class T>
class PersistentStack {
 public:
  PersistentStack() = default;

  [[nodiscard]] bool empty() const { return cells_ == nullptr; }
  // The first element; the list must not be empty.
  [[nodiscard]] const T& first() const { return cells_->value; }
  // The list without its first element.
  [[nodiscard]] PersistentStack rest() const { return PersistentStack(cells_->rest); }
  // `value` in front of the list.
  [[nodiscard]] PersistentStack push(T value) const {
    return PersistentStack(std::make_shared<const Cell>(std::move(value), cells_));
  }
  // The list with its first element replaced by `value`.
  [[nodiscard]] PersistentStack replaceFirst(T value) const {
    return rest().push(std::move(value));
  }
  // `value` put behind the first element, as the second.
  [[nodiscard]] PersistentStack pushSecond(T value) const {
    return rest().push(std::move(value)).push(first());
  }
  [[nodiscard]] std::int64_t length() const {
    std::int64_t n = 0;
    for (PersistentStack s = *this; !s.empty(); s = s.rest()) ++n;
    return n;
  }

 private:
  struct Cell;
  using Link = std::shared_ptr<const Cell>;
  struct Cell {
    T value;
    Link rest;
    Cell(T v, Link r) : value(std::move(v)), rest(std::move(r)) {}
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    ~Cell() { ReleasedByLoop<Link>::release(rest); }
  };

  explicit PersistentStack(Link cells) : cells_(std::move(cells)) {}

  Link cells_;
};

}  // namespace plain_model
