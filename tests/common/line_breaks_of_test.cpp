#include "common/line_breaks_of.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "trace/edit_trace.h"

namespace {

std::vector<std::int32_t> entriesOf(const LineBreaks& breaks) {
  return {breaks.entries().begin(), breaks.entries().end()};
}

TEST(LineBreaksOf, EachKindOfBreak) {
  struct Case {
    std::string text;
    std::vector<std::int32_t> entries;
  };
  const Case cases[] = {
      {"", {}},
      {"abc", {}},
      {"\t\t", {}},
      {"\n", {0}},
      {"a\nb\n", {1, 3}},
      {"\n\n", {0, 1}},
      {"a\r\nb", {1}},        // the pair counts once, at the carriage return
      {"\r", {0}},
      {"\r\r\n", {0, 1}},
      {"\n\r", {0, 1}},       // a line feed before a carriage return is two breaks
      {"ab\r", {2}},          // a text ending in a carriage return
      {"\r\n\r\n", {0, 2}},
      {std::string(600, '\n'), [] {  // more entries than the scan keeps on the stack
         std::vector<std::int32_t> all(600);
         for (int i = 0; i < 600; ++i) all[i] = i;
         return all;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(entriesOf(lineBreaksOf(c.text)), c.entries);
  }
}

// The definition itself: scan from the end; a line feed right after a carriage return makes one
// entry, at the carriage return; every other line feed or carriage return makes one of its own.
std::vector<std::int32_t> backwardScan(const std::string& text) {
  std::vector<std::int32_t> entries;
  for (std::int32_t i = static_cast<std::int32_t>(text.size()) - 1; i >= 0;) {
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') {
      entries.insert(entries.begin(), i - 1);
      i -= 2;
    } else {
      if (text[i] == '\n' || text[i] == '\r') entries.insert(entries.begin(), i);
      i -= 1;
    }
  }
  return entries;
}

TEST(LineBreaksOf, AgreesWithTheBackwardScanOnRandomTexts) {
  std::mt19937 random(20261220);
  const char alphabet[] = {'a', '\t', '\r', '\n', '\r', '\n'};
  for (int round = 0; round < 5000; ++round) {
    // Lengths around the 16-byte blocks of the scan, and past its stack buffer.
    const std::size_t length = round < 4900 ? random() % 70 : 2040 + random() % 20;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % sizeof alphabet];
    ASSERT_EQ(entriesOf(lineBreaksOf(text)), backwardScan(text)) << testing::PrintToString(text);
  }
}

// A text of up to 16 characters is scanned as one block read from its storage, past its end:
// whatever the bytes there hold (line feeds and carriage returns here, one right after a final
// carriage return too), only the text's own count.
TEST(LineBreaksOf, ShortTextsIgnoreWhatFollowsThemInStorage) {
  std::mt19937 random(20261221);
  const char alphabet[] = {'a', '\r', '\n', '\r', '\n'};
  for (int round = 0; round < 4000; ++round) {
    const auto length = static_cast<std::int32_t>(random() % 22);
    std::string content;
    for (std::int32_t i = 0; i < length; ++i) content += alphabet[random() % sizeof alphabet];
    char* chars;
    const Text text = Text::allocate(length, chars);
    if (length == 0) {
      EXPECT_EQ(lineBreaksOf(text).rep(), &EmptyLineBreaksRep);
      continue;
    }
    content.copy(chars, content.size());
    for (std::int32_t i = length; i < textStorageChars(length); ++i)
      chars[i] = random() % 2 ? '\n' : '\r';
    ASSERT_EQ(entriesOf(lineBreaksOf(text)), backwardScan(content))
        << testing::PrintToString(content);
  }
}

TEST(LineBreaksOf, NoBreakGivesTheSharedEmptyArray) {
  EXPECT_EQ(lineBreaksOf("abc").rep(), &EmptyLineBreaksRep);
  EXPECT_EQ(lineBreaksOf("").rep(), &EmptyLineBreaksRep);
}

TEST(LineBreaksOf, WholeTraceHoldsOneEntryPerLineFeed) {
  std::int64_t entries = 0;
  for (const TracePatch& patch : EditTrace) {
    LineBreaks breaks = lineBreaksOf(patch.text());
    for (std::int32_t i = 0; i < breaks.count(); ++i)
      ASSERT_EQ(patch.textView()[static_cast<std::size_t>(breaks.at(i))], '\n');
    entries += breaks.count();
  }
  EXPECT_EQ(entries, 3172);
}

}  // namespace
