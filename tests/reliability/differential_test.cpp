// Both structures against plain models, on the same randomized scenarios: after every
// insertion the text read back is the model's, `verify` holds, every array holds exactly the
// model's line breaks of its piece, the insertion took the rules that the plain model of the
// structure (model/) takes, in the same order, and the structure has exactly the shape that the
// model builds (pieces and their sides of the gap; leaves, nodes and counts).
// Older versions stay as they were, entry for entry and shape for shape, while their
// descendants grow, whether or not every earlier version is still held.
//
// Every scenario is fixed by its kind and seed; a failure names both (and the insertion), so it
// reproduces by running the same test again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/line_breaks_of.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/rule_record.h"
#include "tests/reliability/scenario.h"
#include "tests/reliability/structure_adapters.h"

namespace {

std::string failureMessage(const Failure& failure) {
  char message[128];
  return std::string(message, failure.formatMessage(message, sizeof message));
}

std::string describe(const ScenarioStep& step, std::int32_t length) {
  std::string shown;
  for (char c : step.text.substr(0, 40)) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  if (step.text.size() > 40) shown += "...";
  return "at " + std::to_string(step.position) + " into " + std::to_string(length) +
         " characters, " + std::to_string(step.text.size()) + " characters \"" + shown + "\"";
}

// The offsets at which the pieces start, and the end of the text.
std::vector<std::int32_t> boundariesOf(const std::vector<ModelPiece>& pieces) {
  std::vector<std::int32_t> boundaries{0};
  for (const ModelPiece& piece : pieces) boundaries.push_back(boundaries.back() + piece.text.length());
  return boundaries;
}

// One step of a scenario, its insertion number `insertion`: the insertion into `s`, and the
// models with it. Empty when the result matches both; otherwise what went wrong.
template <class Adapter>
std::string step(typename Adapter::Structure& s, BreakModel& model,
                 typename Adapter::ShapeModel& shape, const ScenarioStep& ins,
                 std::vector<ModelPiece>& pieces, std::int64_t insertion) {
  const Text text = Text::copyOf(ins.text);
  const LineBreaks breaks = lineBreaksOf(text);
  const std::vector<std::int32_t> scanned = breakStartsOf(ins.text);
  if (!std::equal(scanned.begin(), scanned.end(), breaks.entries().begin(), breaks.entries().end()))
    return "lineBreaksOf differs from the model's scan of the inserted text";
  RuleNames structureTook, modelTook;
  try {
    s = Adapter::insertTelling(std::move(s), static_cast<std::int32_t>(ins.position), text, breaks,
                               structureTook);
  } catch (const Failure& failure) {
    return "insert raised " + failureMessage(failure);
  }
  model.insert(ins.position, ins.text);
  if (std::string broken = Adapter::verify(s); !broken.empty()) return "verify: " + broken;
  if (Adapter::text(s) != model.text()) return "the text read back differs from the model's";
  pieces = Adapter::pieces(s);
  if (std::string problem = model.compare(pieces); !problem.empty()) return problem;
  const auto position = static_cast<std::int32_t>(ins.position);
  if (std::string refused = insertIntoShape<Adapter>(shape, position, ins.text, &modelTook);
      !refused.empty())
    return refused;
  if (std::string parted = compareRules(structureTook, modelTook, insertion); !parted.empty())
    return parted;
  return checkShape<Adapter>(s, shape);
}

// Runs one scenario of `insertions` insertions, checking after each; returns how many were made.
template <class Adapter>
std::int64_t runScenario(ScenarioKind kind, std::uint64_t seed, int insertions) {
  SCOPED_TRACE(std::string(Adapter::Name) + ", " + scenarioName(kind) + " scenario, seed " +
               std::to_string(seed));
  Scenario scenario(kind, seed);
  typename Adapter::Structure s = Adapter::empty();
  BreakModel model;
  typename Adapter::ShapeModel shape = Adapter::emptyModel();
  std::vector<ModelPiece> pieces;
  std::vector<std::int32_t> boundaries{0};
  for (int i = 0; i < insertions; ++i) {
    const ScenarioStep ins = scenario.next(model, boundaries);
    const std::int32_t length = model.length();
    if (std::string problem = step<Adapter>(s, model, shape, ins, pieces, i); !problem.empty()) {
      ADD_FAILURE() << "insertion " << i << " " << describe(ins, length) << ": " << problem;
      return i + 1;
    }
    boundaries = boundariesOf(pieces);
  }
  return insertions;
}

struct Plan {
  ScenarioKind kind;
  int scenarios;   // seeds firstSeed, firstSeed + 1, ...
  int insertions;  // per scenario
};

template <class Adapter>
void runPlan(const Plan& plan) {
  const std::uint64_t firstSeed = 1000 * (static_cast<std::uint64_t>(plan.kind) + 1);
  std::int64_t made = 0;
  for (int i = 0; i < plan.scenarios && !testing::Test::HasFailure(); ++i)
    made += runScenario<Adapter>(plan.kind, firstSeed + i, plan.insertions);
  std::printf("%s, %s: %lld insertions in %d scenarios\n", Adapter::Name, scenarioName(plan.kind),
              static_cast<long long>(made), plan.scenarios);
}

template <class Adapter>
class Differential : public testing::Test {};

struct StructureNames {
  template <class Adapter>
  static std::string GetName(int) {
    return std::is_same_v<Adapter, GapAdapter> ? "GapBuffer" : "LineRope";
  }
};

using Structures = testing::Types<GapAdapter, RopeAdapter>;
TYPED_TEST_SUITE(Differential, Structures, StructureNames);

// The scenarios are sized so that the checks after every insertion, which read the whole
// structure, stay cheap: typing scenarios grow to a few thousand characters, long-text ones to
// a few hundred thousand over fewer insertions.
TYPED_TEST(Differential, Typing) { runPlan<TypeParam>({ScenarioKind::Typing, 200, 2500}); }
TYPED_TEST(Differential, CarriageReturns) {
  runPlan<TypeParam>({ScenarioKind::CarriageReturns, 100, 2000});
}
TYPED_TEST(Differential, CutsBetweenCarriageReturnAndLineFeed) {
  runPlan<TypeParam>({ScenarioKind::CrLfCuts, 100, 2000});
}
TYPED_TEST(Differential, LongTexts) { runPlan<TypeParam>({ScenarioKind::LongTexts, 150, 60}); }
TYPED_TEST(Differential, LimitEdges) { runPlan<TypeParam>({ScenarioKind::LimitEdges, 150, 150}); }
TYPED_TEST(Differential, PositionsAtTheEndsAndOutside) {
  runPlan<TypeParam>({ScenarioKind::Positions, 100, 1000});
}

// What a version holds, block for block and entry for entry.
struct PieceRecord {
  const TextRep* text;
  const LineBreaksRep* breaks;
  std::string chars;
  std::vector<std::int32_t> entries;

  bool operator==(const PieceRecord&) const = default;
};

std::vector<PieceRecord> recordOf(const std::vector<ModelPiece>& pieces) {
  std::vector<PieceRecord> record;
  for (const ModelPiece& piece : pieces)
    record.push_back({piece.text.rep(), piece.breaks.rep(), std::string(piece.text.view()),
                      {piece.breaks.entries().begin(), piece.breaks.entries().end()}});
  return record;
}

// The shape of a version without its storage: the texts and arrays only.
std::vector<std::pair<std::string, std::vector<std::int32_t>>> contentOf(
    const std::vector<PieceRecord>& record) {
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> content;
  for (const PieceRecord& piece : record) content.emplace_back(piece.chars, piece.entries);
  return content;
}

template <class Adapter>
struct KeptVersion {
  typename Adapter::Structure structure;
  BreakModel model;
  typename Adapter::ShapeModel shape;
  std::vector<PieceRecord> record;
  int madeAt;
};

// Empty when every kept version still holds its record, its model's text and breaks, its
// invariants and its shape.
template <class Adapter>
std::string checkKept(const std::vector<KeptVersion<Adapter>>& kept) {
  for (const KeptVersion<Adapter>& k : kept) {
    const std::string where = "the version made at insertion " + std::to_string(k.madeAt);
    const std::vector<ModelPiece> pieces = Adapter::pieces(k.structure);
    if (recordOf(pieces) != k.record) return where + " changed its pieces or their storage";
    if (std::string problem = checkAgainstModel<Adapter>(k.structure, k.model); !problem.empty())
      return where + ": " + problem;
    if (std::string problem = checkShape<Adapter>(k.structure, k.shape); !problem.empty())
      return where + ": " + problem;
  }
  return {};
}

// A scenario that keeps random versions along the way, now and then goes on from one of them
// instead of the newest (so the kept ones get descendants of their own), and checks the kept
// ones after many later insertions. With `holdEveryVersion` an extra reference stays on every
// version made. Returns the final version's content.
template <class Adapter>
std::vector<std::pair<std::string, std::vector<std::int32_t>>> persistenceScenario(
    std::uint64_t seed, int insertions, bool holdEveryVersion) {
  SCOPED_TRACE(std::string(Adapter::Name) + ", persistence scenario, seed " + std::to_string(seed) +
               (holdEveryVersion ? ", every version held" : ", only kept versions held"));
  ScenarioRandom random(seed);
  // Typing with long texts mixed in, from one seed.
  Scenario typing(ScenarioKind::Typing, seed), edges(ScenarioKind::LimitEdges, seed + 1);
  typename Adapter::Structure s = Adapter::empty();
  BreakModel model;
  typename Adapter::ShapeModel shape = Adapter::emptyModel();
  std::vector<ModelPiece> pieces;
  std::vector<std::int32_t> boundaries{0};
  std::vector<KeptVersion<Adapter>> kept;
  std::vector<typename Adapter::Structure> held;
  for (int i = 0; i < insertions; ++i) {
    if (!kept.empty() && random.chance(1, 150)) {
      const KeptVersion<Adapter>& from = kept[random.below(kept.size())];
      s = from.structure;
      model = from.model;
      shape = from.shape;
      boundaries = boundariesOf(Adapter::pieces(s));
    }
    const ScenarioStep ins =
        random.chance(1, 40) ? edges.next(model, boundaries) : typing.next(model, boundaries);
    const std::int32_t length = model.length();
    if (holdEveryVersion) held.push_back(s);
    if (std::string problem = step<Adapter>(s, model, shape, ins, pieces, i); !problem.empty()) {
      ADD_FAILURE() << "insertion " << i << " " << describe(ins, length) << ": " << problem;
      return {};
    }
    boundaries = boundariesOf(pieces);
    if (random.chance(1, 40)) kept.push_back({s, model, shape, recordOf(pieces), i});
    if (i % 500 == 499) {
      if (std::string problem = checkKept(kept); !problem.empty()) {
        ADD_FAILURE() << "after insertion " << i << ": " << problem;
        return {};
      }
    }
  }
  if (std::string problem = checkKept(kept); !problem.empty()) {
    ADD_FAILURE() << "at the end: " << problem;
    return {};
  }
  for (std::size_t v = 0; v < held.size(); v += 25) {
    if (std::string broken = Adapter::verify(held[v]); !broken.empty()) {
      ADD_FAILURE() << "the version held before insertion " << v << ": " << broken;
      return {};
    }
  }
  return contentOf(recordOf(Adapter::pieces(s)));
}

// The same scenarios run twice, with and without an extra reference on every earlier version:
// both runs keep their old versions intact and end with the very same pieces and arrays.
TYPED_TEST(Differential, OlderVersionsStayUnchanged) {
  for (std::uint64_t seed = 7000; seed < 7040 && !this->HasFailure(); ++seed) {
    const auto alone = persistenceScenario<TypeParam>(seed, 3000, false);
    const auto held = persistenceScenario<TypeParam>(seed, 3000, true);
    EXPECT_TRUE(alone == held) << "seed " << seed
                               << ": holding every version changed the pieces made";
  }
}

}  // namespace
