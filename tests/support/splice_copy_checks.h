// Checks of a splice's copies made by one call, out = piece[0, head) ++ text[0, middle) ++
// piece[head, head + tail), with or without the piece's array: the gap's cut of a piece and the
// rope's join inside a leaf, each every way this processor can make them (in 512-bit and
// 256-bit vectors, and by `memcpy` and the four-wide loop, as a processor without AVX2 does).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/splice_functions.h"

// The ways to check: `chosen`, the functions the program calls on this processor, then every
// way in `runs`, the ways this processor runs.
inline std::vector<SpliceCopies> everyWay(const SpliceCopies& chosen,
                                          std::vector<SpliceCopies> runs) {
  runs.insert(runs.begin(), chosen);
  return runs;
}

// The lengths each of head, middle and tail may take, and the most characters a splice may make.
struct SpliceBounds {
  std::size_t shortest;  // 0, or 1 where every part must be non-empty
  std::size_t longest;   // of head + middle + tail
};

// The copies are made in steps of 128, 64, 32, 16, 8, 4 and 2 bytes, whichever the processor
// has, each run's last step overlapping the one before, or up to 64 bytes in one masked move:
// every length around those steps within the bounds, with guard bytes on both sides of the
// output that no copy may touch.
inline void checkCharactersAroundTheCopySteps(const SpliceCopies& way, SpliceBounds bounds) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = bounds.shortest; n <= 70; ++n) lengths.push_back(n);
  for (std::size_t n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 383, 384, 385, 480, 1000, 1023})
    lengths.push_back(n);
  std::string piece, text;
  for (int i = 0; i < 2100; ++i) piece += static_cast<char>('A' + i % 23);
  for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 19);
  constexpr std::size_t Guard = 40;
  std::vector<char> out(Guard + bounds.longest + Guard);
  for (std::size_t head : lengths)
    for (std::size_t middle : {0, 1, 2, 3, 7, 15, 16, 31, 32, 33})
      for (std::size_t tail : lengths) {
        if (middle < bounds.shortest || head + middle + tail > bounds.longest) continue;
        std::fill(out.begin(), out.end(), '#');
        way.chars(out.data() + Guard, piece.data(), head, tail, text.data(), middle);
        const std::string expected = std::string(Guard, '#') + piece.substr(0, head) +
                                     text.substr(0, middle) + piece.substr(head, tail) +
                                     std::string(Guard, '#');
        ASSERT_EQ(std::string(out.data(), expected.size()), expected)
            << way.name << ": head " << head << ", middle " << middle << ", tail " << tail;
      }
}

// With the array: entries from the cut on move by the text's length, sixteen, eight or four at a
// time with an overlapping last step (up to sixteen in one masked step); every count around those steps, every cut among the entries,
// and the characters made by the same call.
inline void checkEntriesFromTheCutOnMove(const SpliceCopies& way) {
  const std::string piece(200, 'p'), text = "xyz";
  std::vector<std::int32_t> entries;
  for (std::int32_t j = 0; j < 40; ++j) entries.push_back(3 * j + 1);
  for (std::size_t count = 0; count <= 40; ++count)
    for (std::size_t head = 1; head <= 3 * count + 2; ++head) {
      std::string chars(piece.size() + text.size(), '#');
      std::vector<std::int32_t> out(count + 2, -7);
      way.withEntries(chars.data(), piece.data(), head, piece.size() - head, text.data(),
                      text.size(), out.data(), entries.data(), count);
      std::vector<std::int32_t> expected;
      for (std::size_t j = 0; j < count; ++j)
        expected.push_back(entries[j] + (entries[j] >= static_cast<std::int32_t>(head) ? 3 : 0));
      expected.push_back(-7);
      expected.push_back(-7);
      ASSERT_EQ(out, expected) << way.name << ": count " << count << ", cut " << head;
      ASSERT_EQ(chars, piece.substr(0, head) + text + piece.substr(head)) << way.name;
    }
}
