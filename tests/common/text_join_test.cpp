#include "common/text_join.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextJoin, TwoTexts) {
  const Text a = Text::copyOf("ab"), b = Text::copyOf("cde"), empty;
  EXPECT_EQ(joinTexts(a, b).view(), "abcde");
  // An empty side gives the other text itself: the same storage, not a copy.
  EXPECT_EQ(joinTexts(a, empty).rep(), a.rep());
  EXPECT_EQ(joinTexts(empty, b).rep(), b.rep());
  EXPECT_EQ(joinTexts(empty, empty).rep(), &EmptyTextRep);
}

TEST(TextJoin, ListOfRuns) {
  const Text piece = Text::copyOf("hello world"), x = Text::copyOf("X");
  EXPECT_EQ(joinTextList({}).rep(), &EmptyTextRep);
  EXPECT_EQ(joinTextList({TextRun::whole(x)}).rep(), x.rep());
  EXPECT_EQ(joinTextList({TextRun::slice(piece, 0, 5), TextRun::whole(x),
                          TextRun::slice(piece, 5, 6)})
                .view(),
            "helloX world");
  EXPECT_EQ(joinTextList({TextRun::slice(piece, 6, 5)}).view(), "world");
  // One run from the start that stops short of the end is not the whole text.
  EXPECT_EQ(joinTextList({TextRun::slice(piece, 0, 5)}).view(), "hello");
  // A run that ends past its text, or starts before it, is refused before anything is read.
  struct Outside {
    std::int32_t start, length;
  };
  for (const Outside run : {Outside{6, 6}, Outside{-1, 2}, Outside{11, 1}}) {
    SCOPED_TRACE(testing::Message() << "run at " << run.start << " of " << run.length);
    try {
      (void)joinTextList({TextRun::slice(piece, run.start, run.length), TextRun::whole(x)});
      ADD_FAILURE() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Subscript);
    }
  }
}

TEST(TextJoin, ResultOf2To31CharactersFailsWithSizeBeforeAllocating) {
  // A text that claims the largest length; its characters are never read, because the size
  // check comes before any allocation or copy.
  TextRep huge{{0}, std::numeric_limits<std::int32_t>::max(), "x"};
  const Text big = Text::borrowStatic(huge), one = Text::copyOf("y");
  for (auto join : {+[](const Text& a, const Text& b) { return joinTexts(a, b); },
                    +[](const Text& a, const Text& b) {
                      return joinTextList({TextRun::whole(a), TextRun::whole(b)});
                    }}) {
    try {
      (void)join(big, one);
      FAIL() << "no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Size);
    }
  }
  // One character less than 2^31 in all is allowed (and would be allocated): the length rule is
  // checked at its boundary on both sides without allocating.
  EXPECT_EQ(joinTexts(big, Text()).rep(), &huge);
  constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(text_join_detail::joinedLength(Max), Max);
  EXPECT_THROW((void)text_join_detail::joinedLength(Max + 1), Failure);
}

TEST(TextSharing, CopiesShareStorageAndTheLastOwnerFrees) {
  Text a = Text::copyOf("shared");
  Text b = a;
  EXPECT_EQ(a.rep(), b.rep());
  EXPECT_EQ(a.rep()->owners, 2u);
  b = Text();
  EXPECT_EQ(a.rep()->owners, 1u);
  EXPECT_EQ(sliceText(a, 1, 3).view(), "har");
  EXPECT_EQ(sliceText(a, 2, 0).rep(), &EmptyTextRep);
}

}  // namespace
