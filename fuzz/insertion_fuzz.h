// Fuzzing a structure with insertions: the input is read as a sequence of insertions, and after
// each one the structure must hold what the plain model holds (text, invariants, every array
// entry for entry) and have the shape that the plain model of its rules builds (pieces and
// their sides of the gap; leaves, nodes and counts); versions kept along the way must still
// hold theirs at the end. Any
// difference, or a failure raised by a valid insertion, aborts (libFuzzer's crash).
//
// Input format, one insertion after another until the input ends:
//   byte P: where (P % 8): 0 where the last text ended, 1 at 0, 2 at the end, 3 before 0 by
//           the next byte + 1, 4 beyond the end by the next byte + 1, 5 the last end moved by
//           the next byte as a signed offset, 6 the next two bytes (little-endian) modulo the
//           length + 1, 7 INT32_MIN or INT32_MAX (P / 8 odd: MAX);
//   byte L: L < 192: the next L % 24 + 1 bytes are the text, each one character of the
//           alphabet below; L >= 192: the next byte R and up to 4 pattern bytes give a text of
//           the pattern repeated to (R + 1) * 20 characters (up to 5,120: long texts, and
//           texts at the limits of 1,024 characters and 32, 33 or 128 breaks);
//   alphabet of a byte b (b % 8): carriage return, line feed, "\r\n", and 'a' to 'e'.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/line_breaks_of.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/structure_adapters.h"

namespace fuzz_detail {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const noexcept { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline void appendCharacter(std::string& text, std::uint8_t b) {
  switch (b % 8) {
    case 0: text += '\r'; break;
    case 1: text += '\n'; break;
    case 2: text += "\r\n"; break;
    default: text += static_cast<char>('a' + b % 8 - 3); break;
  }
}

inline std::int64_t decodePosition(InputReader& in, std::int64_t cursor, std::int64_t length) {
  const std::uint8_t p = in.byte();
  switch (p % 8) {
    case 0: return cursor;
    case 1: return 0;
    case 2: return length;
    case 3: return -1 - static_cast<std::int64_t>(in.byte());
    case 4: return length + 1 + in.byte();
    case 5: return cursor + static_cast<std::int8_t>(in.byte());
    case 6: {
      const std::int64_t value = in.byte() | (in.byte() << 8);
      return value % (length + 1);
    }
    default:
      return (p / 8) % 2 ? std::numeric_limits<std::int32_t>::max()
                         : std::numeric_limits<std::int32_t>::min();
  }
}

inline std::string decodeText(InputReader& in) {
  const std::uint8_t l = in.byte();
  std::string text;
  if (l < 192) {
    for (int i = 0; i <= l % 24; ++i) appendCharacter(text, in.byte());
    return text;
  }
  const std::size_t length = (static_cast<std::size_t>(in.byte()) + 1) * 20;
  std::string pattern;
  for (int i = 0; i <= (l - 192) % 4; ++i) appendCharacter(pattern, in.byte());
  while (text.size() < length) text += pattern;
  text.resize(length);
  return text;
}

[[noreturn]] inline void differs(const char* structure, int insertion, const std::string& what) {
  std::fprintf(stderr, "%s, insertion %d: %s\n", structure, insertion, what.c_str());
  std::abort();
}

}  // namespace fuzz_detail

template <class Adapter>
int fuzzInsertions(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_detail;
  // Bounds that keep one input fast: the checks after every insertion read the whole text.
  constexpr int MostInsertions = 1000;
  constexpr std::size_t MostCharacters = 100'000;
  struct Kept {
    typename Adapter::Structure structure;
    BreakModel model;
    typename Adapter::ShapeModel shape;
  };
  InputReader in(data, size);
  typename Adapter::Structure s = Adapter::empty();
  BreakModel model;
  typename Adapter::ShapeModel shape = Adapter::emptyModel();
  std::vector<Kept> kept;
  std::int64_t cursor = 0;
  for (int i = 0; i < MostInsertions && !in.done() && model.text().size() < MostCharacters; ++i) {
    const std::int64_t position = decodePosition(in, cursor, model.length());
    const std::string chars = decodeText(in);
    const Text text = Text::copyOf(chars);
    const LineBreaks breaks = lineBreaksOf(text);
    if (i % 16 == 0) kept.push_back({s, model, shape});
    try {
      s = Adapter::insert(std::move(s), static_cast<std::int32_t>(position), text, breaks);
    } catch (const Failure& failure) {
      char message[64];
      differs(Adapter::Name, i,
              "insert raised " + std::string(message, failure.formatMessage(message, 64)));
    }
    model.insert(position, chars);
    cursor = model.clamp(position) + static_cast<std::int64_t>(chars.size());
    if (std::string problem = checkAgainstModel<Adapter>(s, model); !problem.empty())
      differs(Adapter::Name, i, problem);
    if (std::string refused =
            insertIntoShape<Adapter>(shape, static_cast<std::int32_t>(position), chars);
        !refused.empty())
      differs(Adapter::Name, i, refused);
    if (std::string problem = checkShape<Adapter>(s, shape); !problem.empty())
      differs(Adapter::Name, i, problem);
  }
  for (const Kept& k : kept) {
    if (std::string problem = checkAgainstModel<Adapter>(k.structure, k.model); !problem.empty())
      differs(Adapter::Name, -1, "a kept version changed: " + problem);
    if (std::string problem = checkShape<Adapter>(k.structure, k.shape); !problem.empty())
      differs(Adapter::Name, -1, "a kept version changed: " + problem);
  }
  return 0;
}
