// The benchmarks that keep every version: every one keeps its old versions intact on the
// built-in trace, the check finds a kept version that changed by its text or, with the same
// text, by its pieces or leaves, the sample spreads over the old versions, and the bytes a
// version holds are counted without the blocks that the free lists keep.
#include "bench/version_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/held_bytes.h"
#include "bench/kept_versions.h"
#include "common/block_memory.h"
#include "gap/gap_buffer.h"
#include "gap/gap_insert.h"
#include "gap/gap_verify.h"
#include "rope/line_rope.h"
#include "rope/rope_verify.h"
#include "tools/gap_stats.h"
#include "tools/rope_stats.h"

namespace {

using Patches = std::vector<FilePatch>;

std::vector<GapBuffer> gapVersions(const Patches& patches) {
  return keepEveryVersion(emptyGapBuffer(), patches, [](const GapBuffer& b, const FilePatch& p) {
    return insert(b, p.position, p.text(), lineBreaksOf(p.text()));
  });
}

std::vector<LineRope> ropeVersions(const Patches& patches) {
  return keepEveryVersion(LineRope(), patches, [](const LineRope& r, const FilePatch& p) {
    return insert(r, p.text(), lineBreaksOf(p.text()), p.position);
  });
}

GapBuffer gapHandedOver(GapBuffer&& b, const FilePatch& p) {
  return insert(std::move(b), p.position, p.text(), lineBreaksOf(p.text()));
}

std::optional<std::string> gapChanged(const Patches& patches,
                                      const std::vector<GapBuffer>& versions) {
  std::optional<std::string> changed =
      changedText(patches, versions, 1, [](const GapBuffer& b) { return gapText(b); });
  if (changed) return changed;
  return changedFingerprint(patches, versions, emptyGapBuffer(), gapHandedOver,
                            [](const GapBuffer& b) { return piecesSha256(b); });
}

Patches patchesOf(std::initializer_list<std::pair<std::int32_t, std::string_view>> list) {
  Patches patches;
  for (auto [position, text] : list) patches.push_back({position, Text::copyOf(text)});
  return patches;
}

TEST(KeptVersions, EveryReplayKeepsItsSampledVersionsIntact) {
  const Patches patches = builtinTrace().patches;
  const std::span<const FilePatch> all(patches);
  const struct {
    const char* name;
    std::function<std::optional<std::string>()> changed;
  } cases[] = {
      {"gap buffer", [&] { return gapChanged(patches, gapVersions(patches)); }},
      {"line rope",
       [&] {
         const std::vector<LineRope> versions = ropeVersions(patches);
         std::optional<std::string> changed =
             changedText(all, versions, 1, [](const LineRope& r) { return ropeText(r); });
         if (changed) return changed;
         return changedFingerprint(
             all, versions, LineRope(),
             [](LineRope&& r, const FilePatch& p) {
               return insert(std::move(r), p.text(), lineBreaksOf(p.text()), p.position);
             },
             [](const LineRope& r) { return leavesSha256(r); });
       }},
      {"crope",
       [&] {
         return changedText(all, keepCropeVersions(patches), 1,
                            [](const __gnu_cxx::crope& r) { return textOf(r); });
       }},
      {"cord",
       [&] {
         return changedText(all, keepCordVersions(patches), 1,
                            [](const absl::Cord& c) { return textOf(c); });
       }},
      {"string",
       [&] {
         const std::vector<std::string> versions = keepStringVersions(patches);
         EXPECT_EQ(versions.size(), (insertionsOf(patches) - 1) / StringVersionsEvery + 1);
         return changedText(all, versions, StringVersionsEvery,
                            [](const std::string& s) { return s; });
       }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.changed(), std::nullopt) << c.name;
}

TEST(KeptVersions, AChangedVersionIsFoundByItsTextOrItsPieces) {
  // Texts with more line breaks than two pieces may gather by joining: each stays a piece.
  const std::string a = std::string(JoinBreakLimit, '\n') + "a";
  const std::string b = std::string(JoinBreakLimit, '\n') + "b";
  const Patches patches = patchesOf({{0, a}, {0, b}, {1, "x"}, {0, "w"}});
  std::vector<GapBuffer> versions = gapVersions(patches);
  ASSERT_EQ(versions.size(), 4u);
  ASSERT_EQ(gapChanged(patches, versions), std::nullopt);

  // Version 2 swapped for version 3: another text.
  std::vector<GapBuffer> swapped = versions;
  swapped[1] = versions[2];
  EXPECT_EQ(gapChanged(patches, swapped),
            "kept version 2 (after insertion 2) changed: its text is not that of a plain replay");

  // Version 2's text made by one insertion: the same text in one piece instead of two.
  std::vector<GapBuffer> repieced = versions;
  const Text whole = Text::copyOf(b + a);
  repieced[1] = insert(emptyGapBuffer(), 0, whole, lineBreaksOf(whole));
  ASSERT_EQ(gapText(repieced[1]), gapText(versions[1]));
  ASSERT_NE(piecesSha256(repieced[1]), piecesSha256(versions[1]));
  EXPECT_EQ(gapChanged(patches, repieced),
            "kept version 2 (after insertion 2) changed: its fingerprint is not that of a plain "
            "replay");

  // The last version is the structure itself, not an old one: it is not sampled.
  std::vector<GapBuffer> lastChanged = versions;
  lastChanged[3] = versions[0];
  EXPECT_EQ(gapChanged(patches, lastChanged), std::nullopt);
}

TEST(KeptVersions, TheSampleSpreadsOverTheOldVersions) {
  const struct {
    std::size_t kept;
    std::vector<std::size_t> sampled;
  } cases[] = {
      {0, {}},
      {1, {}},
      {2, {0}},
      {5, {0, 1, 2, 3}},
      {SampledVersions + 1, [] {
         std::vector<std::size_t> all(SampledVersions);
         for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
         return all;
       }()},
      {1001, {0, 66, 133, 199, 266, 333, 399, 466, 532, 599, 666, 732, 799, 865, 932, 999}},
  };
  for (const auto& c : cases) EXPECT_EQ(sampledVersions(c.kept), c.sampled) << c.kept;
}

TEST(HeldBytes, CountTheBlocksInUseAndNotThoseTheFreeListsKeep) {
  const HeldBytesWindow window;
  const std::int64_t start = window.reading();
  // A block that a structure gives back is kept for the next one of its size, yet held by none.
  void* block = allocateBlock(200);
  EXPECT_GE(window.reading() - start, 200);
  freeBlock(block, 200);
  EXPECT_EQ(window.reading(), start);
  // A text on the heap is held for as long as it lives, at least its length.
  auto* text = new std::string(5000, 'a');
  const std::int64_t held = window.reading() - start;
  EXPECT_GE(held, 5000);
  EXPECT_LT(held, 5000 + 256);
  delete text;
  EXPECT_EQ(window.reading(), start);
}

}  // namespace
