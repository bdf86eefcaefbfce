// Replays that keep every version: each insertion makes a new version from the one before,
// which stays as it was, and all of them are kept to the end. The versions are returned in
// order, the last the final one; version k follows insertion k + 1 (counting the patches with
// a text), or, for the std::string copies, insertion (k + 1) * StringVersionsEvery, the last
// following the final insertion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/peer_replays.h"

// The std::string keeps a copy of its text after every this many insertions: a copy of every
// version would hold the square of the text's length.
inline constexpr std::int64_t StringVersionsEvery = 100;

// The patches with a text.
template <class Patches>
[[nodiscard]] std::int64_t insertionsOf(const Patches& patches) {
  std::int64_t insertions = 0;
  for (const auto& patch : patches) insertions += patch.text().empty() ? 0 : 1;
  return insertions;
}

// Every version after the empty `first`, each `after(previous, patch)`. The array of versions
// is made once, at its full length, so that no version moves while the later ones are made.
template <class Structure, class Patches, class After>
[[nodiscard]] std::vector<Structure> keepEveryVersion(const Structure& first,
                                                      const Patches& patches, After after) {
  std::vector<Structure> versions;
  versions.reserve(static_cast<std::size_t>(insertionsOf(patches)));
  const Structure* previous = &first;
  for (const auto& patch : patches) {
    if (patch.text().empty()) continue;
    versions.push_back(after(*previous, patch));
    previous = &versions.back();
  }
  return versions;
}

template <class Patches>
[[nodiscard]] std::vector<__gnu_cxx::crope> keepCropeVersions(const Patches& patches) {
  return keepEveryVersion(__gnu_cxx::crope(), patches, [](const auto& previous, const auto& patch) {
    return cropeAfter(previous, patch.position, patch.text());
  });
}

template <class Patches>
[[nodiscard]] std::vector<absl::Cord> keepCordVersions(const Patches& patches) {
  return keepEveryVersion(absl::Cord(), patches, [](const auto& previous, const auto& patch) {
    return cordAfter(previous, patch.position, patch.text());
  });
}

// The text edited in place, a copy of it kept after every StringVersionsEvery-th insertion but
// the last, and the text itself as the last version.
template <class Patches>
[[nodiscard]] std::vector<std::string> keepStringVersions(const Patches& patches) {
  const std::int64_t insertions = insertionsOf(patches);
  std::vector<std::string> versions;
  versions.reserve(static_cast<std::size_t>(insertions / StringVersionsEvery + 1));
  std::string text;
  std::int64_t done = 0;
  for (const auto& patch : patches) {
    const Text& s = patch.text();
    if (s.empty()) continue;
    text.insert(peerPosition(patch.position, text.size()), s.data(),
                static_cast<std::size_t>(s.length()));
    ++done;
    if (done % StringVersionsEvery == 0 && done != insertions) versions.push_back(text);
  }
  if (insertions > 0) versions.push_back(std::move(text));
  return versions;
}
