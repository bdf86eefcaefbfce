// Trace files: real files read back exactly, the recorded history equal to the built-in table,
// and every refusal reported on one line naming the file and the patch at fault.
#include "tools/trace_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/escaped_text.h"
#include "trace/edit_trace.h"

namespace {

namespace fs = std::filesystem;

// One gzip member holding `text`.
std::string gzipped(const std::string& text) {
  // Zeroed so that zalloc, zfree and opaque are null, which makes zlib use its own allocator;
  // deflateInit2 reads them.
  z_stream z{};
  // A window of 15 bits plus 16 asks zlib for a gzip header and trailer instead of its own
  // wrapper. EXPECT is used here because the ASSERT macros return without a value and so cannot
  // stand in a function that returns a string.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound is the worst case for this stream's settings, so one deflate call with Z_FINISH has
  // room for the whole member. It has to be asked after deflateInit2, which sets them.
  std::string out(deflateBound(&z, text.size()), '\0');
  // next_in is not const unless zlib is told so; deflate only reads through it, so `text` stays as
  // it was.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  // zlib counts input in a 32-bit uInt; the largest text given here is 64 MiB, well within it.
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Drops the unused end of the bound. Left in place, its zero bytes would count as padding after
  // the member, and the tests that cut or damage a member by its size would hit the wrong bytes.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Gives each test an empty folder of its own, named after the test, so that tests run side by side
// do not touch each other's files.
class TraceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("trace_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed never reached TearDown, so its folder may still be there. Clearing it
    // first keeps a stale file from standing where a test needs none, as the "missing" case does.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts the bytes under `name` in the test's folder and returns the full path. Binary mode keeps
  // line ends as given, and the temporary stream is closed at the end of its statement, so the
  // file is complete before the path is handed on.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The path `write` would use, without creating anything: for files that must be missing and for
  // directories.
  std::string pathOf(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A patch as the tests compare it. It has no deleted count, because the reader drops that value,
// and it owns its text, so it does not depend on a trace staying alive.
struct Expected {
  std::int32_t position;
  std::string text;
  bool operator==(const Expected&) const = default;
};

// Flattens a trace into comparable values, in patch order, copying each text out of its patch.
std::vector<Expected> contentsOf(const FileTrace& trace) {
  std::vector<Expected> out;
  for (const FilePatch& patch : trace.patches)
    out.push_back({patch.position, std::string(patch.text().view())});
  return out;
}

// Two transactions; positions outside the text and at both ends of the 32-bit range are kept,
// deleted counts at both ends of their range are read and dropped, and every ASCII byte (DEL
// and NUL among them) is a character.
const char SmallTrace[] = R"({"startContent": "", "endContent": "ignored",
  "txns": [
    {"time": "2021-01-01T00:00:00Z", "patches": [[0, 0, "ab"], [1, 0, ""], [2, 5, "line\r\nnext\n"]]},
    {"patches": []},
    {"patches": [[-3, 0, "x"], [2147483647, 0, "\t"], [-2147483648, 1, "\u0000z"], [999, 0, "a\"b\\"],
                 [4, -9223372036854775808, "\u007f"], [5, 18446744073709551615, "~"]]}
  ]})";

// The nine patches of SmallTrace in file order: three from the first transaction, none from the
// empty second, six from the third. The text that starts with NUL needs its length of 2 spelled
// out, since a plain literal would end at the NUL and give an empty string.
const std::vector<Expected> SmallTracePatches = {
    {0, "ab"},          {1, ""},         {2, "line\r\nnext\n"},
    {-3, "x"},          {2147483647, "\t"}, {-2147483648, std::string("\0z", 2)},
    {999, "a\"b\\"},    {4, "\x7f"},      {5, "~"}};

// The same trace wrapped in several ways must give the same patches each time, so a difference
// points at the wrapping and not at the trace.
TEST_F(TraceFileTest, ReadsPlainGzipAndMultiMemberFilesExactly) {
  const std::string json = SmallTrace;
  // The cut falls inside the JSON document, so the two-member file passes only if the text of both
  // members is joined before or while it is parsed.
  const std::string half = json.substr(0, json.size() / 2);
  struct Variant {
    const char* name;
    std::string bytes;
  };
  // A value the reader does not use may be nested deeper than any stack would allow.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  // The last variant opens the document, the "txns" array and the first transaction by hand, with
  // the deep value as "endContent" and as "time". The rest is `json` from its first "patches" on,
  // which also brings the brackets that close all three.
  const Variant variants[] = {
      {"small.json", json},
      {"small.json.gz", gzipped(json)},
      {"two-members.json.gz", gzipped(half) + gzipped(json.substr(half.size()))},
      {"zero-padded.json.gz", gzipped(json) + std::string(4096, '\0')},
      {"bom-and-blanks.json", "\xEF\xBB\xBF \r\n\t" + json},
      {"deep-unused-value.json.gz",
       gzipped(R"({"startContent": "", "endContent": )" + deep + R"(, "txns": [{"time": )" + deep +
               "," +
               json.substr(json.find(R"("patches")")))},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    FileTrace trace = readTraceFile(write(v.name, v.bytes));
    // The trace is named by the file name alone, without its folder.
    EXPECT_EQ(trace.name, v.name);
    EXPECT_EQ(contentsOf(trace), SmallTracePatches);
  }
}

TEST_F(TraceFileTest, RecordedHistoryEqualsTheBuiltInTable) {
  FileTrace trace = readTraceFile(EDIT_TRACE_FILE_PATH);
  EXPECT_EQ(trace.name, fs::path(EDIT_TRACE_FILE_PATH).filename().string());
  // The loop below indexes `patches` up to EditTraceLength, so a different length has to end the
  // test here.
  ASSERT_EQ(trace.patches.size(), static_cast<std::size_t>(EditTraceLength));
  for (std::int32_t i = 0; i < EditTraceLength; ++i) {
    // Stops at the first difference: one patch missing early would otherwise report nearly every
    // later one as well.
    ASSERT_EQ(trace.patches[i].position, EditTrace[i].position) << "patch " << i;
    ASSERT_EQ(trace.patches[i].text().view(), EditTrace[i].textView()) << "patch " << i;
  }
}

// What stands at the path before the read: a file with the given bytes, nothing at all, or a
// directory. The bytes are used for File only.
enum class Make { File, Nothing, Directory };
// One input and the start of the report it must give. The name serves as file name and as label of
// a failing case. The gzip cases mostly carry no .gz ending, so gzip data has to be known by its
// content.
struct Refusal {
  const char* name;
  std::string bytes;
  std::string message;  // after "PATH: "; library texts are matched up to their stable start
  Make make = Make::File;
};

// A document of the given transactions.
std::string doc(const std::string& txns) { return R"({"startContent": "", "txns": [)" + txns + "]}"; }
// A document whose patch 2 (the second patch of the second transaction) is `list`.
std::string patches(const std::string& list) {
  // Patches are numbered from 0 across the whole file: the first transaction holds patch 0, the
  // second starts with patch 1, and `list` becomes patch 2. Numbering that restarted in each
  // transaction would say 1 instead.
  return doc(R"({"patches": [[0, 0, "ok"]]}, {"patches": [[0, 0, "ok"], )" + list + "]}");
}

TEST_F(TraceFileTest, RefusesEachFaultOnOneLineNamingFileAndPatch) {
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  // A valid member that the cases below damage or cut; it is never expected to be refused itself.
  std::string good = gzipped(doc(R"({"patches": [[0, 0, "abc"]]})"));
  std::string badCheck = good;
  // The trailer is the last eight bytes, four of CRC-32 and then four of length, so size - 6 is
  // the third CRC byte. An XOR with a nonzero value is certain to change it, and the compressed
  // data stays intact.
  badCheck[badCheck.size() - 6] ^= 0x55;  // the CRC-32 in the gzip trailer
  // Values are shown as compact JSON, cut after 40 bytes: `{"a":` is 5 bytes, so 35 brackets
  // follow, and `[1,2,"abc","` is 12, so 28 letters follow. A position of 2.0 is no integer
  // although its value is whole, while 1e10 is reported as out of range. Deleted counts may span
  // the signed and unsigned 64-bit ranges, as SmallTrace shows; one step beyond either end is
  // refused. Transactions, like patches, count from 0.
  const std::vector<Refusal> cases = {
      {"missing", "", "cannot open the file: No such file or directory", Make::Nothing},
      // A directory opens but cannot be read (file permissions would not stop root).
      {"directory", "", "cannot read the file: Is a directory", Make::Directory},
      {"bad-gzip-header", std::string("\x1f\x8b\x09\x00", 4) + "rest", "bad gzip data: unknown compression method"},
      {"bad-gzip-check", badCheck, "bad gzip data: incorrect data check"},
      {"truncated-gzip", good.substr(0, good.size() / 2), "truncated gzip data"},
      {"truncated-json", R"({"startContent": "", "txns": [{"patches": [[0, 0, "a)",
       "truncated JSON: the data ends inside the document"},
      {"empty-file", "", "truncated JSON: the data ends inside the document"},
      // A document read whole, then data that ends inside a value of its own.
      {"unfinished-after-document", doc("") + R"( "abc)",
       "malformed JSON: [json.exception.parse_error.101]"},
      {"malformed-json", R"({"startContent": "", "txns": [}]})",
       "malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 31"},
      {"invalid-utf8", doc(R"({"patches": [[0, 0, ")" "\xff" R"("]]})"),
       "malformed JSON: [json.exception.parse_error.101]"},
      {"not-an-object", "[]", "the JSON document is not an object"},
      {"no-start", R"({"txns": []})", "no field \"startContent\""},
      {"start-not-string", R"({"startContent": null, "txns": []})",
       "field \"startContent\" is not a string"},
      {"start-not-empty", R"({"startContent": "x", "txns": []})",
       "\"startContent\" is not empty: a trace must start from the empty text"},
      {"no-txns", R"({"startContent": ""})", "no field \"txns\""},
      {"txns-not-array", R"({"startContent": "", "txns": {}})", "field \"txns\" is not an array"},
      {"txn-not-object", doc(R"({"patches": []}, 7)"), "transaction 1: not an object"},
      {"no-patches", doc(R"({"patches": []}, {"time": 1})"), "transaction 1: no field \"patches\""},
      {"patches-not-array", doc(R"({"patches": "none"})"),
       "transaction 0: field \"patches\" is not an array"},
      {"short-patch", patches("[5, 0]"), "patch 2: [5,0] is not [position, deletedCount, text]"},
      {"long-patch", patches(R"([5, 0, "a", 1])"),
       "patch 2: [5,0,\"a\",1] is not [position, deletedCount, text]"},
      {"patch-not-array", patches(R"({"p": 5})"),
       "patch 2: {\"p\":5} is not [position, deletedCount, text]"},
      {"position-fraction", patches(R"([1.5, 0, "a"])"), "patch 2: position 1.5 is not an integer"},
      {"position-written-as-float", patches(R"([2.0, 0, "a"])"),
       "patch 2: position 2.0 is not an integer"},
      {"position-string", patches(R"(["3", 0, "a"])"), "patch 2: position \"3\" is not an integer"},
      {"position-null", patches(R"([null, 0, "a"])"), "patch 2: position null is not an integer"},
      {"position-above-32-bits", patches(R"([2147483648, 0, "a"])"),
       "patch 2: position 2147483648 does not fit 32 bits"},
      {"position-below-32-bits", patches(R"([-2147483649, 0, "a"])"),
       "patch 2: position -2147483649 does not fit 32 bits"},
      {"position-above-64-bits", patches(R"([123456789012345678901234, 0, "a"])"),
       "patch 2: position 1.2345678901234569e+23 does not fit 32 bits"},
      {"number-beyond-a-double", patches(R"([1e400, 0, "a"])"), "malformed JSON: "},
      {"position-exponent", patches(R"([1e10, 0, "a"])"),
       "patch 2: position 10000000000.0 does not fit 32 bits"},
      {"deleted-not-integer", patches(R"([0, "1", "a"])"),
       "patch 2: deleted count \"1\" is not an integer"},
      {"deleted-fraction", patches(R"([0, 1.5, "a"])"),
       "patch 2: deleted count 1.5 is not an integer"},
      {"deleted-exponent", patches(R"([0, 1e20, "a"])"),
       "patch 2: deleted count 1e+20 is not an integer"},
      {"deleted-above-64-bits", patches(R"([0, 18446744073709551616, "a"])"),
       "patch 2: deleted count 1.8446744073709552e+19 is not an integer"},
      {"deleted-below-64-bits", patches(R"([0, -9223372036854775809, "a"])"),
       "patch 2: deleted count -9.223372036854776e+18 is not an integer"},
      {"text-not-string", patches("[0, 0, 5]"), "patch 2: text 5 is not a string"},
      {"text-outside-ascii", patches(R"([0, 0, "caf\u00e9"])"),
       "patch 2: text holds byte 0xC3 at offset 3, outside ASCII"},
      // What can never become a trace is refused at its first byte, however much follows.
      {"zeros.gz", gzipped(std::string(64 << 20, '\0')),
       "the JSON document is not an object: it starts with 0x00"},
      {"string-document", "\"" + std::string(1 << 20, 'a'),
       "the JSON document is not an object: it starts with '\"'"},
      // Values nested deeper than any stack would allow, shown cut short.
      {"deep-position", patches("[" + deep + R"(, 0, "a"])"),
       "patch 2: position " + std::string(40, '[') + "... is not an integer"},
      {"deep-deleted-count", patches("[0, " + deep + R"(, "a"])"),
       "patch 2: deleted count " + std::string(40, '[') + "... is not an integer"},
      {"deep-text", patches("[0, 0, " + deep + "]"),
       "patch 2: text " + std::string(40, '[') + "... is not a string"},
      {"deep-patch", patches(R"({"a": )" + deep + "}"),
       R"(patch 2: {"a":)" + std::string(35, '[') + "... is not [position, deletedCount, text]"},
      {"long-string", patches("[\"" + std::string(20 << 20, 'a') + R"(", 0, "a"])"),
       "patch 2: position \"" + std::string(39, 'a') + "... is not an integer"},
      {"long-patch-cut", patches(R"([1, 2, "abc", ")" + std::string(100, 'a') + "\"]"),
       "patch 2: [1,2,\"abc\",\"" + std::string(28, 'a') +
           "... is not [position, deletedCount, text]"},
      {"control-shown-escaped", patches(R"(["\u001b[2J\u0085", 0, "a"])"),
       "patch 2: position \"\\u001b[2J\\u0085\" is not an integer"},
      {"library-message-cut",
       doc(R"({"patches": [[0, 0, ")" + std::string(1 << 20, 'a') + "\xff\"]]}"),
       "malformed JSON: [json.exception.parse_error.101]"},
      // A NUL byte ends the parser's input: what follows must not pass for the end of the file.
      {"nul-after-document", doc("") + std::string("\0garbage", 8),
       "malformed JSON: a NUL byte at offset " + std::to_string(doc("").size())},
      {"nul-alone-after-document", doc("") + std::string(1, '\0'),
       "malformed JSON: a NUL byte at offset " + std::to_string(doc("").size())},
      {"nul-inside-document", std::string(R"({"txns": [)") + '\0' + "]}",
       "malformed JSON: a NUL byte at offset 10"},
      {"garbage-after-document", doc("") + "x", "malformed JSON: [json.exception.parse_error.101]"},
      {"garbage-after-gzip", gzipped(doc("")) + "garbage", "bad gzip data: incorrect header check"},
      {"garbage-after-padding", gzipped(doc("")) + std::string(10, '\0') + "x",
       "bad gzip data: trailing bytes after the last member"},
      // The padding is read a 64 KiB chunk at a time: a byte after it in the next chunk counts.
      {"garbage-after-padding-in-the-next-chunk",
       gzipped(doc("")) + std::string(std::size_t{1} << 16, '\0') + "x",
       "bad gzip data: trailing bytes after the last member"},
      // A field given twice would silently lose one of its values.
      {"txns-twice", R"({"startContent": "", "txns": [], "txns": []})",
       "field \"txns\" is given twice"},
      {"start-twice", R"({"startContent": "", "startContent": "", "txns": []})",
       "field \"startContent\" is given twice"},
      {"patches-twice", doc(R"({"patches": [], "patches": []})"),
       "transaction 0: field \"patches\" is given twice"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = pathOf(c.name);
    // The returned path is the one `pathOf` gave above, so it is not needed again.
    if (c.make == Make::File) write(c.name, c.bytes);
    if (c.make == Make::Directory) fs::create_directory(path);
    try {
      (void)readTraceFile(path);
      // Does not end the test, so the remaining cases still run. An exception of another type is
      // not caught here and fails the test.
      ADD_FAILURE() << "read without a refusal";
    } catch (const TraceFileError& e) {
      std::string message = e.what();
      // Only the start is compared, since the wording after a library's stable prefix may differ
      // between its releases.
      EXPECT_THAT(message, ::testing::StartsWith(path + ": " + c.message));
      // One short line, safe on a terminal.
      EXPECT_LE(message.size(), path.size() + 2 + 200) << message.substr(0, 300);
      // terminalText leaves printable text and backslashes alone and rewrites control characters,
      // a line feed included. A message it does not change therefore holds none and is a single
      // line.
      EXPECT_EQ(message, terminalText(message)) << message.substr(0, 300);
    }
  }
}

// The file name goes into the report too, so it needs the same escaping as values from inside the
// file.
TEST_F(TraceFileTest, ReportStaysOneLineWhateverTheName) {
  // No file is created: the failed open is enough to produce a report with the name in it.
  const std::string oddName = pathOf("odd\nname");
  try {
    (void)readTraceFile(oddName);
    ADD_FAILURE() << "read a missing file";
  } catch (const TraceFileError& e) {
    // Compared in full, not by its start: the line feed must appear as the four characters \x0A
    // and nothing may follow the system's reason.
    EXPECT_EQ(std::string(e.what()),
              pathOf("odd\\x0Aname") + ": cannot open the file: No such file or directory");
  }
}

}  // namespace
