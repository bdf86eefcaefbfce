// The peers the benchmark sets beside the two structures, each replaying a trace by plain
// insertion, in the mode of the structures it is timed against:
// - handed over, each editing the one version it holds: a std::string, a std::string with its
//   line-break offsets kept up to date, a __gnu_cxx::crope and an absl::Cord;
// - persistent, keeping the previous version alive until the new one is made: the crope and the
//   Cord (`...Persistent`);
// - keeping every version: the crope and the Cord, and std::string copies kept every
//   `StringVersionsEvery`th version (`keep...Versions`, kept_versions.h).
//
// `patches` is a range of elements with `position` and `text()` (a trace table or file). Each
// replay returns the final structure (so that a benchmark times the replay, not a conversion);
// `textOf` gives its text. A position outside [0, length] of the text it is applied to throws
// std::out_of_range: the peers define no insertion there.
#pragma once

#include <absl/strings/cord.h>

#include <algorithm>
#include <cstdint>
#include <ext/rope>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_breaks_of.h"
#include "common/text.h"

[[noreturn, gnu::cold, gnu::noinline]] inline void raisePeerPosition(std::int32_t position,
                                                                     std::size_t length) {
  throw std::out_of_range("insertion at " + std::to_string(position) + " outside a text of " +
                          std::to_string(length) + " characters");
}

// The position as an index into a text of `length` characters.
inline std::size_t peerPosition(std::int32_t position, std::size_t length) {
  if (position < 0 || static_cast<std::size_t>(position) > length) [[unlikely]]
    raisePeerPosition(position, length);
  return static_cast<std::size_t>(position);
}

template <class Patches>
[[nodiscard]] std::string replayString(const Patches& patches) {
  std::string text;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    text.insert(peerPosition(patch.position, text.size()), s.data(), static_cast<std::size_t>(s.length()));
  }
  return text;
}

// A text and the offset of every line break in it, ascending (the naive line-aware baseline).
struct LineString {
  std::string text;
  std::vector<std::int32_t> breaks;
};

// Each insertion shifts the offsets at or after the position by the text's length and inserts
// the text's own breaks, moved by the position. Like the structures, it never scans the whole
// text again: a carriage return and a line feed brought together by two insertions stay two
// breaks.
template <class Patches>
[[nodiscard]] LineString replayLineString(const Patches& patches) {
  LineString line;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    line.text.insert(peerPosition(patch.position, line.text.size()), s.data(),
                     static_cast<std::size_t>(s.length()));
    const LineBreaks breaks = lineBreaksOf(s);
    auto first = std::lower_bound(line.breaks.begin(), line.breaks.end(), patch.position);
    for (auto it = first; it != line.breaks.end(); ++it) *it += s.length();
    auto added = line.breaks.insert(first, breaks.data(), breaks.data() + breaks.count());
    for (std::int32_t i = 0; i < breaks.count(); ++i) added[i] += patch.position;
  }
  return line;
}

// The crope changed in place: its own insert, which makes the new tree and releases the nodes
// only the old one held.
template <class Patches>
[[nodiscard]] __gnu_cxx::crope replayCrope(const Patches& patches) {
  __gnu_cxx::crope current;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    current.insert(peerPosition(patch.position, current.size()), s.data(),
                   static_cast<std::size_t>(s.length()));
  }
  return current;
}

// The crope version after `previous`, which stays as it was.
inline __gnu_cxx::crope cropeAfter(const __gnu_cxx::crope& previous, std::int32_t position,
                                   const Text& s) {
  const std::size_t at = peerPosition(position, previous.size());
  __gnu_cxx::crope next(previous);  // shares every node with the previous version
  next.insert(at, s.data(), static_cast<std::size_t>(s.length()));
  return next;
}

template <class Patches>
[[nodiscard]] __gnu_cxx::crope replayCropePersistent(const Patches& patches) {
  __gnu_cxx::crope current;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    __gnu_cxx::crope next = cropeAfter(current, patch.position, s);
    current.swap(next);  // the previous version is released only now, after the insertion
  }
  return current;
}

// The Cord changed in place (it has no insert): the part after the position is taken off, the
// text appended and that part appended again.
template <class Patches>
[[nodiscard]] absl::Cord replayCord(const Patches& patches) {
  absl::Cord current;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    const std::size_t at = peerPosition(patch.position, current.size());
    const absl::string_view inserted(s.data(), static_cast<std::size_t>(s.length()));
    if (at == current.size()) {
      current.Append(inserted);
      continue;
    }
    absl::Cord after = current.Subcord(at, current.size() - at);
    current.RemoveSuffix(current.size() - at);
    current.Append(inserted);
    current.Append(std::move(after));
  }
  return current;
}

// The Cord version after `previous`, which stays as it was: a new Cord of the part before the
// position, the text and the part after it.
inline absl::Cord cordAfter(const absl::Cord& previous, std::int32_t position, const Text& s) {
  const std::size_t at = peerPosition(position, previous.size());
  absl::Cord next = previous.Subcord(0, at);
  next.Append(absl::string_view(s.data(), static_cast<std::size_t>(s.length())));
  next.Append(previous.Subcord(at, previous.size() - at));
  return next;
}

template <class Patches>
[[nodiscard]] absl::Cord replayCordPersistent(const Patches& patches) {
  absl::Cord current;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    absl::Cord next = cordAfter(current, patch.position, s);
    current = std::move(next);  // the previous version is released only now
  }
  return current;
}

[[nodiscard]] inline std::string textOf(const std::string& text) { return text; }
[[nodiscard]] inline std::string textOf(const LineString& line) { return line.text; }
[[nodiscard]] inline std::string textOf(const __gnu_cxx::crope& rope) {
  std::string out(rope.size(), '\0');
  rope.copy(0, rope.size(), out.data());
  return out;
}
[[nodiscard]] inline std::string textOf(const absl::Cord& cord) { return std::string(cord); }
