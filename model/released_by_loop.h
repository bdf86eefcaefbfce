// Freeing a long list or a deep tree without a destructor running inside another.
//
// A node that goes gives its links (`std::shared_ptr`s to the nodes after or below it) to
// `release`. The first destructor of a chain drains the queue in a loop; a destructor that runs
// while the queue drains only queues its own links. So the call stack stays one destructor deep,
// however long or deep the structure.
#pragma once

#include <utility>
#include <vector>

namespace plain_model {

template <class Link>
class ReleasedByLoop {
 public:
  // Called by a destructor with the links of the node it destroys.
  template <class... Links>
  static void release(Links&... links) {
    if (draining_ != nullptr) {
      (queue(*draining_, links), ...);
      return;
    }
    std::vector<Link> pending;
    (queue(pending, links), ...);
    draining_ = &pending;
    while (!pending.empty()) {
      Link last = std::move(pending.back());
      pending.pop_back();
      last.reset();  // where it was the last owner, its destructor queues its own links
    }
    draining_ = nullptr;
  }

 private:
  static void queue(std::vector<Link>& pending, Link& link) {
    if (link) pending.push_back(std::move(link));
  }
  static inline thread_local std::vector<Link>* draining_ = nullptr;
};

}  // namespace plain_model
