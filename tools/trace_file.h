// `readTraceFile`: an editing trace read from a file in the public editing-traces format.
//
// The file is gzip-compressed or plain JSON (told apart by the gzip magic bytes):
//   { "startContent": "", "endContent": "...",
//     "txns": [ { "patches": [ [position, deletedCount, "text"], ... ] }, ... ] }
// Every patch of every transaction is taken in file order, keeping its position and inserted
// text; the deleted count is checked to be an integer and otherwise not used. Positions are
// 32-bit signed and are kept as they are, even when negative or outside the text: the
// structures define what an insertion there does.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text.h"

// One patch of a trace file: an element the replay loop takes like a `TracePatch`.
struct FilePatch {
  std::int32_t position;
  Text stored;  // the inserted text, a copy of the file's (equal texts are not shared)

  const Text& text() const noexcept { return stored; }
};

struct FileTrace {
  std::string name;  // the file's name without its directories, "stdin", or "builtin"; a generated
                     // trace's is its pattern and count ("middle:1000")
  std::vector<FilePatch> patches;
};

// A trace file that cannot be used. what() is one short line naming the file and, where it
// applies, the patch (counted from 0 over all transactions) or transaction at fault; a value
// from the file is shown cut to a short prefix.
class TraceFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks the whole file ("-": standard input, and the trace is named "stdin"), as a
// stream that keeps only the patches and stops at the first fault. Throws `TraceFileError` for a
// missing or unreadable file, bad or truncated gzip data (zero padding after the last member is
// accepted), malformed or truncated JSON (a NUL byte anywhere in it included), data that does not
// open an object, a missing, mistyped or repeated field, a position that is not an integer or
// does not fit 32 bits, a text holding a byte outside ASCII, a non-empty "startContent", and a
// file whose patches do not fit in memory. The message is escaped for a terminal.
[[nodiscard]] FileTrace readTraceFile(const std::string& path);

// The built-in table as a trace named "builtin", its texts referred to in place, not copied.
[[nodiscard]] FileTrace builtinTrace();
