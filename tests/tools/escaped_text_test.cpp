// Names and values from outside, escaped: each kind of byte a name can hold, in the terminal form
// and in JSON, and a JSON string cut at a limit without splitting a character or an escape.
#include "tools/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input with both of its expected forms; `json` includes the surrounding quotes.
struct Case {
  const char* what;
  // `in` is a `std::string` so that a row can hold a NUL: built with an explicit length of 3,
  // "a\0b" keeps the byte after it.
  std::string in, terminal, json;
};

TEST(EscapedTextTest, EscapesControlsAndStrayBytesOnly) {
  const Case cases[] = {
      {"plain", "trace-1.json.gz", "trace-1.json.gz", R"("trace-1.json.gz")"},
      {"quote and backslash", R"(a"b\c)", R"(a"b\c)", R"("a\"b\\c")"},
      {"C0", "a\x1b[31m\nb", R"(a\x1B[31m\x0Ab)", R"("a\u001b[31m\u000ab")"},
      {"NUL", std::string("a\0b", 3), R"(a\x00b)", R"("a\u0000b")"},
      {"DEL", "a\x7f", R"(a\x7F)", R"("a\u007f")"},
      {"C1 (NEL, CSI)", "a\xc2\x85\xc2\x9b", R"(a\xC2\x85\xC2\x9B)", R"("a\u0085\u009b")"},
      {"the ends of C1 (U+0080, U+009F), and U+00A0 after them", "\xc2\x80\xc2\x9f\xc2\xa0",
       R"(\xC2\x80\xC2\x9F)" "\xc2\xa0", R"("\u0080\u009f)" "\xc2\xa0\""},
      {"well-formed characters", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"lone continuation", "a\x80", R"(a\x80)", R"("a\\x80")"},
      {"overlong slash", "\xc0\xaf", R"(\xC0\xAF)", R"("\\xC0\\xAF")"},
      {"U+07FF overlong in three bytes", "\xe0\x9f\xbf", R"(\xE0\x9F\xBF)", R"("\\xE0\\x9F\\xBF")"},
      {"U+FFFF overlong in four bytes", "\xf0\x8f\xbf\xbf", R"(\xF0\x8F\xBF\xBF)",
       R"("\\xF0\\x8F\\xBF\\xBF")"},
      {"the smallest of three and of four bytes", "\xe0\xa0\x80\xf0\x90\x80\x80",
       "\xe0\xa0\x80\xf0\x90\x80\x80", "\"\xe0\xa0\x80\xf0\x90\x80\x80\""},
      {"surrogate", "\xed\xa0\x80", R"(\xED\xA0\x80)", R"("\\xED\\xA0\\x80")"},
      {"the last surrogate, U+DFFF", "\xed\xbf\xbf", R"(\xED\xBF\xBF)", R"("\\xED\\xBF\\xBF")"},
      {"the last character, U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf",
       "\"\xf4\x8f\xbf\xbf\""},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"(\xF4\x90\x80\x80)",
       R"("\\xF4\\x90\\x80\\x80")"},
      {"cut short at the end", "ab\xe2\x82", R"(ab\xE2\x82)", R"("ab\\xE2\\x82")"},
      {"0xFF", "\xff", R"(\xFF)", R"("\\xFF")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(terminalText(c.in), c.terminal);
    // Text already in the string must survive, since the function appends.
    std::string json = "x=";
    EXPECT_TRUE(appendJsonString(json, c.in));
    EXPECT_EQ(json, "x=" + c.json);
  }
}

TEST(EscapedTextTest, JsonStringCutAtTheLimitKeepsWholeCharactersAndEscapes) {
  struct Cut {
    std::string in;
    // Counts the bytes written, both quotes included: "abc" needs exactly 5.
    std::size_t limit;
    std::string out;
    bool whole;
  };
  const Cut cases[] = {
      {"abc", 5, R"("abc")", true},
      {"abcd", 5, R"("abcd)", false},
      {"a\x1b", 7, R"("a)", false},  // \u001b does not fit whole
      {"a\x1b", 8, R"("a\u001b)", false},
      {"a\xe2\x82\xac", 4, R"("a)", false},  // nor does the euro sign's three bytes
      {"a\xe2\x82\xac", 6, "\"a\xe2\x82\xac\"", true},
      {std::string(1000, 'x'), 10, "\"" + std::string(9, 'x'), false},
  };
  for (const Cut& c : cases) {
    SCOPED_TRACE(c.out);
    // Starts empty for each row, so `out` is everything the limit let through.
    std::string json;
    EXPECT_EQ(appendJsonString(json, c.in, c.limit), c.whole);
    EXPECT_EQ(json, c.out);
  }
}

}  // namespace
