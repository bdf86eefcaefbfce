// Runs work on a thread with a stack of a given size: a small one, to show that the work needs
// no stack that grows with the structure it walks.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

// Far less than a recursion over a million cells or thousands of tree levels would need, enough
// for one bounded by a shallow tree's height, sanitizer frames included.
inline constexpr std::size_t SmallStackBytes = 512 * 1024;

// Runs `work` on a thread whose stack is `stackBytes` and waits for it.
inline void onStackOf(std::size_t stackBytes, std::function<void()> work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
}
