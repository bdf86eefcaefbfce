// The plain models on their own: the built-in trace replayed into each takes the rules the
// structure takes at every insertion and ends with the figures of the real programs' final
// structures and with their very shape; a comparison names the piece or leaf that differs, and
// the rules that part; a rope thousands of levels deep is compared and freed on a small stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/gap_model.h"
#include "model/model_values.h"
#include "model/rope_model.h"
#include "tests/reliability/break_model.h"
#include "tests/reliability/rule_record.h"
#include "tests/reliability/structure_adapters.h"
#include "tests/support/gap_shape_check.h"
#include "tests/support/rope_shape_check.h"
#include "tests/support/stack_of_size.h"
#include "trace/edit_trace.h"
#include "trace/replay_loop.h"

namespace {

struct ModelCensus {
  std::int64_t pieces = 0, leaves = 0, binaryNodes = 0, unaryNodes = 0, otherNodes = 0;
  std::int64_t characters = 0, entries = 0, height = 0, longest = 0, largestArray = 0;
};

void countPiece(ModelCensus& c, const plain_model::Text& text, const plain_model::Breaks& breaks) {
  c.characters += static_cast<std::int64_t>(text->size());
  c.entries += static_cast<std::int64_t>(breaks->size());
  c.longest = std::max(c.longest, static_cast<std::int64_t>(text->size()));
  c.largestArray = std::max(c.largestArray, static_cast<std::int64_t>(breaks->size()));
}

ModelCensus censusOf(const rope_model::NodePtr& root) {
  ModelCensus c;
  std::vector<std::pair<const rope_model::Node*, std::int64_t>> pending{{root.get(), 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->kind) {
      case rope_model::Kind::Leaf:
        ++c.leaves;
        c.height = std::max(c.height, depth);
        countPiece(c, node->text, node->breaks);
        break;
      case rope_model::Kind::Binary:
        ++c.binaryNodes;
        pending.push_back({node->a.get(), depth + 1});
        pending.push_back({node->b.get(), depth + 1});
        break;
      case rope_model::Kind::Unary:
        ++c.unaryNodes;
        pending.push_back({node->a.get(), depth + 1});
        break;
      default: ++c.otherNodes; break;
    }
  }
  return c;
}

ModelCensus censusOf(const std::vector<gap_model::Piece>& side) {
  ModelCensus c;
  for (const gap_model::Piece& piece : side) {
    ++c.pieces;
    countPiece(c, piece.text, piece.breaks);
  }
  return c;
}

// The trace replayed into the structure and its model side by side: the rules each insertion
// took compared every time (the first that part is reported), the shapes every 1,000 insertions
// and at the end (each comparison reads the whole text).
template <class Adapter>
typename Adapter::ShapeModel replayWithModel() {
  typename Adapter::Structure s = Adapter::empty();
  typename Adapter::ShapeModel model = Adapter::emptyModel();
  std::int64_t made = 0;
  std::string rulesPart;
  replayEditTrace(s, [&](typename Adapter::Structure&& structure, std::int32_t position,
                         const Text& text, const LineBreaks& textBreaks) {
    RuleNames structureTook, modelTook;
    model = Adapter::insertIntoModel(model, position, std::string(text.view()), &modelTook);
    auto next =
        Adapter::insertTelling(std::move(structure), position, text, textBreaks, structureTook);
    if (rulesPart.empty()) rulesPart = compareRules(structureTook, modelTook, made);
    if (++made % 1000 == 0) {
      const std::string problem = Adapter::compareShape(next, model);
      EXPECT_EQ(problem, "") << "after insertion " << made - 1;
    }
    return next;
  });
  EXPECT_EQ(made, 17786);
  EXPECT_EQ(rulesPart, "");
  EXPECT_EQ(Adapter::compareShape(s, model), "") << "at the end";
  return model;
}

}  // namespace

TEST(ShapeModels, GapModelReplaysTheTraceToTheProgramsFinalBuffer) {
  const gap_model::Buffer model = replayWithModel<GapAdapter>();
  const ModelCensus before = censusOf(gap_model::piecesOf(model.leftTexts, model.leftBreaks));
  const ModelCensus after = censusOf(gap_model::piecesOf(model.rightTexts, model.rightBreaks));
  EXPECT_EQ(before.pieces, 3);
  EXPECT_EQ(after.pieces, 133);
  EXPECT_EQ(model.cursor, 1852);
  EXPECT_EQ(before.characters, 1852);
  EXPECT_EQ(model.lineCount, 59);
  EXPECT_EQ(before.entries, 59);
  EXPECT_EQ(before.characters + after.characters, 93984);
  EXPECT_EQ(before.entries + after.entries, 3172);
  EXPECT_EQ(std::max(before.longest, after.longest), 9798);
  EXPECT_EQ(std::max(before.largestArray, after.largestArray), 359);
}

TEST(ShapeModels, RopeModelReplaysTheTraceToTheProgramsFinalRope) {
  const ModelCensus c = censusOf(replayWithModel<RopeAdapter>());
  EXPECT_EQ(c.leaves, 328);
  EXPECT_EQ(c.binaryNodes, 327);
  EXPECT_EQ(c.unaryNodes, 104);
  EXPECT_EQ(c.otherNodes, 0);
  EXPECT_EQ(c.height, 12);
  EXPECT_EQ(c.characters, 93984);
  EXPECT_EQ(c.entries, 3172);
  EXPECT_EQ(c.longest, 9798);
  EXPECT_EQ(c.largestArray, 359);
}

// A structure and a model built by insertions that differ in one place: the comparison names
// the side and piece, or the leaf and its path, and what differs.
TEST(ShapeModels, ComparisonNamesWhatDiffers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::string>> real, model;
    const char* gap;   // the gap buffer's report
    const char* rope;  // the rope's report
  };
  const std::string a(1100, 'a'), b(1100, 'b'), c(1100, 'c');
  const Case cases[] = {
      {"one text elsewhere",
       {{0, "ab\ncd"}, {5, "e"}},
       {{0, "ab\ncd"}, {2, "e"}},
       "before the gap, piece 0 from the gap: 6 characters \"ab\\ncde\" where the model has 6 "
       "characters \"abe\\ncd\" (first difference at offset 2)",
       "leaf 0 (depth 0; root: Leaf): 6 characters \"ab\\ncde\" where the model has 6 "
       "characters \"abe\\ncd\" (first difference at offset 2)"},
      // The same text from here on: only the shape tells the two apart.
      {"a piece of its own where the model joins",
       {{0, "abc"}, {3, a}},
       {{0, "abc" + a}},
       "before the gap, piece 0 from the gap: 1100 characters \"aaaaaaaaaaaaaaaaaaaaaaaa\"... "
       "where the model has 1103 characters \"abcaaaaaaaaaaaaaaaaaaaaa\"... (first difference "
       "at offset 1)",
       "above leaf 0 (depth 0; root: BinaryNode 3/0): counts 3/0 where the model has 1103/0"},
      {"the gap elsewhere",
       {{0, a}, {1100, b}, {0, c}},
       {{0, c}, {1100, a}, {2200, b}},
       "cursor 2200 and lineCount 0, the model's 3300 and 0",
       ""},  // the rope has no gap: both orders build the very same tree
  };
  auto gapOf = [](const auto& insertions) {
    GapBuffer real = GapAdapter::empty();
    for (const auto& [at, text] : insertions) {
      const Text t = Text::copyOf(text);
      real = GapAdapter::insert(std::move(real), at, t, lineBreaksOf(t));
    }
    return real;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GapAdapter::ShapeModel gapModel = GapAdapter::emptyModel();
    RopeAdapter::ShapeModel ropeModel = RopeAdapter::emptyModel();
    for (const auto& [at, text] : c.model) {
      gapModel = GapAdapter::insertIntoModel(gapModel, at, text);
      ropeModel = RopeAdapter::insertIntoModel(ropeModel, at, text);
    }
    LineRope rope = RopeAdapter::empty();
    for (const auto& [at, text] : c.real) {
      const Text t = Text::copyOf(text);
      rope = RopeAdapter::insert(std::move(rope), at, t, lineBreaksOf(t));
    }
    EXPECT_EQ(compareGapShape(gapOf(c.real), gapModel), c.gap);
    EXPECT_EQ(compareRopeShape(*rope.root(), ropeModel), c.rope);
  }
}

// A structure and a model given the same texts, one of them at another position: the first
// insertion whose rules part is named with the structure's rule, the model's, and what both took
// before it on that insertion.
TEST(ShapeModels, RuleComparisonNamesBothRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::string>> real, model;  // the same texts
    const char* gap;
    const char* rope;
  };
  const std::string a(1100, 'a'), b(1100, 'b');
  const Case cases[] = {
      {"a path and a leaf case",
       {{0, "ab\ncd"}, {5, "e"}},
       {{0, "ab\ncd"}, {2, "e"}},
       "structure took gap_join, model left_cut_one at insertion 1",
       "structure took E1, model M1 at insertion 1"},
      {"a row of the way up",
       {{0, a}, {1100, b}},
       {{0, a}, {0, b}},
       "structure took gap_new, model left_start_new at insertion 1",
       "structure took right.split_pair, model left.split_pair at insertion 1 (after S2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GapBuffer gap = GapAdapter::empty();
    LineRope rope = RopeAdapter::empty();
    GapAdapter::ShapeModel gapModel = GapAdapter::emptyModel();
    RopeAdapter::ShapeModel ropeModel = RopeAdapter::emptyModel();
    std::string gapPart, ropePart;
    for (std::size_t i = 0; i < c.real.size(); ++i) {
      const Text t = Text::copyOf(c.real[i].second);
      const LineBreaks breaks = lineBreaksOf(t);
      RuleNames gapTook, gapModelTook, ropeTook, ropeModelTook;
      gap = GapAdapter::insertTelling(std::move(gap), c.real[i].first, t, breaks, gapTook);
      rope = RopeAdapter::insertTelling(std::move(rope), c.real[i].first, t, breaks, ropeTook);
      gapModel = GapAdapter::insertIntoModel(gapModel, c.model[i].first, c.model[i].second,
                                             &gapModelTook);
      ropeModel = RopeAdapter::insertIntoModel(ropeModel, c.model[i].first, c.model[i].second,
                                               &ropeModelTook);
      const auto at = static_cast<std::int64_t>(i);
      if (gapPart.empty()) gapPart = compareRules(gapTook, gapModelTook, at);
      if (ropePart.empty()) ropePart = compareRules(ropeTook, ropeModelTook, at);
    }
    EXPECT_EQ(gapPart, c.gap);
    EXPECT_EQ(ropePart, c.rope);
  }
}

// Texts that never join, put again and again at the middle: the rules make the rope about as
// high as it has leaves. Inserting into the model, comparing the two trees and freeing the model
// need no stack that grows with them.
TEST(ShapeModels, RopeThousandsOfLevelsDeepIsBuiltComparedAndFreedOnASmallStack) {
  const std::string chars(700, 'a');
  const Text text = Text::copyOf(chars);
  const plain_model::Text modelText = plain_model::makeText(chars);
  const LineBreaks breaks = lineBreaksOf(text);
  LineRope rope;
  rope_model::NodePtr model = rope_model::emptyRope();
  std::string problem = "not compared";
  onStackOf(SmallStackBytes, [&] {
    std::int32_t length = 0;
    for (int i = 0; i < 4096; ++i) {
      rope = insert(std::move(rope), text, breaks, length / 2);
      model = rope_model::insert(model, length / 2, modelText, plain_model::emptyBreaks());
      length += text.length();
    }
    problem = compareRopeShape(*rope.root(), model);
  });
  EXPECT_EQ(censusOf(model).height, 4097);
  onStackOf(SmallStackBytes, [&] { model = nullptr; });
  EXPECT_EQ(problem, "");
}

// Texts that never join, each put at the gap: the model's list of pieces before the gap grows by
// one cell each time. Freeing a list a hundred thousand cells long, and reading it, need no
// stack that grows with it.
TEST(ShapeModels, GapModelOfAHundredThousandPiecesIsFreedOnASmallStack) {
  const plain_model::Text text = plain_model::makeText(std::string(33, '\n'));  // 33 breaks
  const plain_model::Breaks breaks = plain_model::makeBreaks(breakStartsOf(*text));
  gap_model::Buffer model;
  constexpr int Pieces = 100000;
  for (int i = 0; i < Pieces; ++i) model = gap_model::insert(model, model.cursor, text, breaks);
  std::int64_t pieces = 0;
  onStackOf(SmallStackBytes, [&] {
    pieces = model.leftTexts.length();
    model = gap_model::Buffer{};
  });
  EXPECT_EQ(pieces, Pieces);
  EXPECT_TRUE(model.leftTexts.empty());
}
