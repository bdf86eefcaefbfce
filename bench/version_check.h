// The check at the end of a benchmark that keeps every version: a sample of the old versions
// (all but the last) is set against a plain replay, which makes each sampled version's text
// anew in a std::string and, for the two structures, the version itself anew from the empty
// structure, handed over from insertion to insertion. A kept version that an insertion after it
// changed shows another text, or other pieces or leaves (their fingerprint), than the plain
// replay at the same insertion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/trace_file.h"

// Versions sampled out of `kept`: every old one where there are up to SampledVersions, else
// SampledVersions of them spread evenly from the first to the one before the last.
inline constexpr std::size_t SampledVersions = 16;
[[nodiscard]] std::vector<std::size_t> sampledVersions(std::size_t kept);

// The insertions that version k of `kept` follows, one version kept every `every` insertions
// and the last following all `insertions`.
[[nodiscard]] std::int64_t insertionsBefore(std::size_t k, std::size_t kept, std::int64_t every,
                                            std::int64_t insertions);

// The first sampled version whose text `textOf(version)` differs from the plain replay's, as a
// sentence for the failure, or none.
template <class Version, class TextOf>
[[nodiscard]] std::optional<std::string> changedText(std::span<const FilePatch> patches,
                                                     const std::vector<Version>& versions,
                                                     std::int64_t every, TextOf textOf);

// The same for the fingerprints: `fresh` is the empty structure, `handOver(std::move(s),
// patch)` the structure after the patch, `fingerprint(s)` its fingerprint.
template <class Version, class HandOver, class Fingerprint>
[[nodiscard]] std::optional<std::string> changedFingerprint(std::span<const FilePatch> patches,
                                                            const std::vector<Version>& versions,
                                                            Version fresh, HandOver handOver,
                                                            Fingerprint fingerprint);

// ---------------------------------------------------------------------------------------------

[[nodiscard]] std::string changedVersionText(std::size_t k, std::int64_t insertion,
                                             const char* what);

// Walks the patches, calling `at(k, state)` for each sampled version k once `state` (advanced by
// `advance(state, patch)` at every patch with a text) has reached the insertion k follows.
template <class State, class Advance, class At>
std::optional<std::string> walkSamples(std::span<const FilePatch> patches, std::size_t kept,
                                       std::int64_t every, State& state, Advance advance, At at) {
  std::int64_t insertions = 0;
  for (const FilePatch& patch : patches) insertions += patch.text().empty() ? 0 : 1;
  const std::vector<std::size_t> samples = sampledVersions(kept);
  std::size_t next = 0;
  std::int64_t done = 0;
  for (const FilePatch& patch : patches) {
    if (next == samples.size()) break;
    if (patch.text().empty()) continue;
    advance(state, patch);
    ++done;
    while (next < samples.size() &&
           insertionsBefore(samples[next], kept, every, insertions) == done) {
      if (std::optional<std::string> changed = at(samples[next], state)) return changed;
      ++next;
    }
  }
  return std::nullopt;
}

template <class Version, class TextOf>
std::optional<std::string> changedText(std::span<const FilePatch> patches,
                                       const std::vector<Version>& versions, std::int64_t every,
                                       TextOf textOf) {
  std::string plain;
  return walkSamples(
      patches, versions.size(), every, plain,
      [](std::string& text, const FilePatch& patch) {
        const Text& s = patch.text();
        const auto at = static_cast<std::size_t>(
            std::clamp<std::int64_t>(patch.position, 0, static_cast<std::int64_t>(text.size())));
        text.insert(at, s.data(), static_cast<std::size_t>(s.length()));
      },
      [&](std::size_t k, const std::string& text) -> std::optional<std::string> {
        if (textOf(versions[k]) == text) return std::nullopt;
        return changedVersionText(k, static_cast<std::int64_t>(k + 1) * every, "text");
      });
}

template <class Version, class HandOver, class Fingerprint>
std::optional<std::string> changedFingerprint(std::span<const FilePatch> patches,
                                              const std::vector<Version>& versions,
                                              Version fresh, HandOver handOver,
                                              Fingerprint fingerprint) {
  return walkSamples(
      patches, versions.size(), 1, fresh,
      [&](Version& s, const FilePatch& patch) { s = handOver(std::move(s), patch); },
      [&](std::size_t k, const Version& s) -> std::optional<std::string> {
        if (fingerprint(versions[k]) == fingerprint(s)) return std::nullopt;
        return changedVersionText(k, static_cast<std::int64_t>(k + 1), "fingerprint");
      });
}
