// The copies of a leaf with a text put inside it, both ways: as this processor makes them, and by
// `memcpy` and the four-wide loop, as a processor without AVX2 does.
#include "rope/join_inside_chars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rope/rope_node.h"

namespace {

struct JoinWay {
  const char* name;
  void (*chars)(char*, const char*, std::size_t, std::size_t, const char*, std::size_t) noexcept;
  void (*withEntries)(char*, const char*, std::size_t, std::size_t, const char*, std::size_t,
                      std::int32_t*, const std::int32_t*, std::size_t) noexcept;
};
const JoinWay joinWays[] = {
    {"chosen for this processor", joinInsideChars, joinInsideCharsAndEntries},
    {"memcpy", join_inside_chars_detail::joinInsideByMemcpy,
     join_inside_chars_detail::joinInsideWithEntriesByMemcpy}};

// Every copy is made in steps of 128, 64, 32, 16, 8, 4 and 2 bytes, whichever the processor has,
// each run's last step overlapping the one before: every length around those steps, up to a
// leaf of `LeafCharLimit` characters, with guard bytes on both sides of the output that no copy
// may touch.
TEST(JoinInsideChars, CharactersOfEveryLengthAroundTheCopySteps) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 70; ++n) lengths.push_back(n);
  for (std::size_t n : {95, 96, 97, 127, 128, 129, 255, 256, 257, 383, 384, 385, 480})
    lengths.push_back(n);
  std::string leaf, text;
  for (int i = 0; i < LeafCharLimit; ++i) leaf += static_cast<char>('A' + i % 23);
  for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 19);
  constexpr std::size_t Guard = 40;
  std::vector<char> out(Guard + LeafCharLimit + Guard);
  for (const JoinWay& way : joinWays)
    for (std::size_t head : lengths)
      for (std::size_t middle : {1, 2, 3, 7, 15, 16, 31, 32, 33})
        for (std::size_t tail : lengths) {
          std::fill(out.begin(), out.end(), '#');
          way.chars(out.data() + Guard, leaf.data(), head, tail, text.data(), middle);
          const std::string expected = std::string(Guard, '#') + leaf.substr(0, head) +
                                       text.substr(0, middle) + leaf.substr(head, tail) +
                                       std::string(Guard, '#');
          ASSERT_EQ(std::string(out.data(), expected.size()), expected)
              << way.name << ": head " << head << ", middle " << middle << ", tail " << tail;
        }
  // The longest leaf M1 makes: every character of the limit.
  for (const JoinWay& way : joinWays) {
    std::fill(out.begin(), out.end(), '#');
    way.chars(out.data() + Guard, leaf.data(), 600, LeafCharLimit - 601, text.data(), 1);
    const std::string expected = std::string(Guard, '#') + leaf.substr(0, 600) + text[0] +
                                 leaf.substr(600, LeafCharLimit - 601) + std::string(Guard, '#');
    ASSERT_EQ(std::string(out.data(), out.size()), expected) << way.name;
  }
}

// With the array: entries from the cut on move by the text's length, eight or four at a time
// with an overlapping last step; every count around those steps, every cut among the entries,
// and the characters made by the same call.
TEST(JoinInsideChars, EntriesFromTheCutOnMoveWithTheCharacters) {
  const std::string leaf(200, 'p'), text = "xyz";
  std::vector<std::int32_t> entries;
  for (std::int32_t j = 0; j < 40; ++j) entries.push_back(3 * j + 1);
  for (const JoinWay& way : joinWays)
    for (std::size_t count = 0; count <= 40; ++count)
      for (std::size_t head = 1; head <= 3 * count + 2; ++head) {
        std::string chars(leaf.size() + text.size(), '#');
        std::vector<std::int32_t> out(count + 2, -7);
        way.withEntries(chars.data(), leaf.data(), head, leaf.size() - head, text.data(),
                        text.size(), out.data(), entries.data(), count);
        std::vector<std::int32_t> expected;
        for (std::size_t j = 0; j < count; ++j)
          expected.push_back(entries[j] + (entries[j] >= static_cast<std::int32_t>(head) ? 3 : 0));
        expected.push_back(-7);
        expected.push_back(-7);
        ASSERT_EQ(out, expected) << way.name << ": count " << count << ", cut " << head;
        ASSERT_EQ(chars, leaf.substr(0, head) + text + leaf.substr(head)) << way.name;
      }
}

}  // namespace
