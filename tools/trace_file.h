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
  std::string name;  // the file's name, without its directories
  std::vector<FilePatch> patches;
};

// A trace file that cannot be used. what() is one line naming the file and, where it applies,
// the patch (counted from 0 over all transactions) or transaction at fault.
class TraceFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks the whole file. Throws `TraceFileError` for a missing or unreadable file, bad
// or truncated gzip data, malformed or truncated JSON, a missing or mistyped field, a position
// that is not an integer or does not fit 32 bits, a text holding a byte outside ASCII, a
// non-empty "startContent", and a file whose contents do not fit in memory.
[[nodiscard]] FileTrace readTraceFile(const std::string& path);

// The built-in table as a trace named "builtin", its texts referred to in place, not copied.
[[nodiscard]] FileTrace builtinTrace();
