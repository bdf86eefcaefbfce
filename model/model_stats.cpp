// model_stats: replays a trace (the built-in one, or --trace FILE) into the plain models of the
// gap buffer and the line rope and prints the `replay_stats --json` object, and with --steps the
// step log, every figure, counter and fingerprint computed from the models' own pieces, leaves
// and events. It is the benchmark written straight from its rules, run as a port would be.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "model/gap_model.h"
#include "model/line_breaks.h"
#include "model/rope_model.h"
#include "tools/command_option.h"
#include "tools/escaped_text.h"
#include "tools/sha256_digest.h"
#include "tools/trace_file.h"

namespace {

constexpr char Usage[] =
    "usage: model_stats [--json] [--trace FILE] [--steps FILE [--digest-every K]]\n"
    "Replays the built-in editing trace (or FILE, in the public editing-traces format, gzip or\n"
    "plain JSON) into the plain models of the gap buffer and the line rope and prints the\n"
    "replay_stats --json object of their final figures, counters and fingerprints (with or\n"
    "without --json).\n"
    "  --steps FILE     also write the step log, one JSON line per patch, to FILE (- for standard\n"
    "                   output, which then holds the log alone)\n"
    "  --digest-every K add the three fingerprints to every K-th patch line of the step log\n";

struct Options {
  // Null selects the built-in trace in main.
  const char* tracePath = nullptr;
  const char* stepsPath = nullptr;
  // 0 means that no step line carries digests.
  std::int64_t digestEvery = 0;
  bool help = false;
};

// Goes through the arguments once, left to right, and a repeated option keeps its last value.
// --help only sets a flag, so a bad argument after it still raises UsageError and main prints the
// error instead of the help.
Options parseOptions(int argc, char** argv) {
  Options options;
  // Returns null where the argument at i is not the option `name`, so the else-if chain below goes
  // on to the next option. An option without its value throws here and never reaches the chain's
  // final branch, which would call it unknown.
  auto valueOf = [&](int& i, const char* name, const char* wants) -> const char* {
    const char* value = nullptr;
    if (takeOption(name, argc, argv, i, value) == OptionTaken::Missing)
      throw UsageError{std::string(name) + " wants " + wants};
    return value;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      // the object is the only output
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (const char* trace = valueOf(i, "--trace", "a file")) {
      options.tracePath = trace;
    } else if (const char* steps = valueOf(i, "--steps", "a file")) {
      options.stepsPath = steps;
    } else if (const char* every = valueOf(i, "--digest-every", "a number")) {
      options.digestEvery = parseCount("--digest-every", every);
    } else {
      throw UsageError{"unknown argument " + quotedForTerminal(arg)};
    }
  }
  // Checked after the loop, so --digest-every may stand before or after --steps.
  if (options.digestEvery > 0 && options.stepsPath == nullptr)
    throw UsageError{"--digest-every needs --steps"};
  return options;
}

// A JSON object written member by member: `spaced` puts a space after each comma and colon (the
// stats object), otherwise nothing (the step log).
class JsonObject {
 public:
  // Writes the opening brace at once. Nothing closes the object on destruction: the caller must
  // call closeObject once for this brace and once more for each openObject. The string is held by
  // reference and must outlive the writer.
  JsonObject(std::string& out, bool spaced) : out_(out), spaced_(spaced) { open(); }

  void integer(std::string_view key, std::int64_t value) {
    member(key);
    out_ += std::to_string(value);
  }
  void optionalInteger(std::string_view key, std::optional<std::int32_t> value) {
    member(key);
    out_ += value ? std::to_string(*value) : "null";
  }
  void string(std::string_view key, std::string_view value) {
    member(key);
    appendJsonString(out_, value);
  }
  // A member whose value is written as it stands (an array of events, of entries).
  void raw(std::string_view key, std::string_view json) {
    member(key);
    out_ += json;
  }
  void openObject(std::string_view key) {
    member(key);
    open();
  }
  // Dropping the inner flag brings back that of the enclosing object. It was cleared when
  // openObject wrote its key, so the next member there gets its comma.
  void closeObject() {
    out_ += '}';
    firsts_.pop_back();
  }

 private:
  void open() {
    out_ += '{';
    firsts_.push_back(true);
  }
  // Writes the separator, the key and the colon, and must run before each value. Two integers come
  // out as {"a": 1, "b": 2} when spaced and as {"a":1,"b":2} otherwise.
  void member(std::string_view key) {
    if (!firsts_.back()) out_ += spaced_ ? ", " : ",";
    firsts_.back() = false;
    appendJsonString(out_, key);
    out_ += spaced_ ? ": " : ":";
  }

  std::string& out_;
  bool spaced_;
  // One flag per open object, the innermost last; true until that object gets its first member.
  std::vector<bool> firsts_;
};

// The counts of the rules the models took, summed over the replay's events.
struct GapTally {
  // Indexed by the enum's own value, so the enumerators must run from 0 to below the count.
  // statsObject casts the same indices back to find the names.
  std::array<std::int64_t, GapPathCount> paths{};
  std::array<std::int64_t, BreakRecipeKindCount> assemblies{};
  std::int64_t count0 = 0;
  std::int64_t maxCount = 0;

  // A path event counts its path alone and leaves the assembly figures as they are; any other
  // event is taken as an assembly with a recipe and a count.
  void add(const gap_model::GapEvent& event) {
    if (event.what == gap_model::GapEvent::What::Path) {
      ++paths[static_cast<std::size_t>(event.path)];
      return;
    }
    ++assemblies[static_cast<std::size_t>(event.recipe)];
    // The comparison adds 1 for a count of zero and 0 otherwise.
    count0 += event.count == 0;
    maxCount = std::max<std::int64_t>(maxCount, event.count);
  }
};

struct RopeTally {
  std::array<std::int64_t, LeafCaseCount> leafCases{};
  std::array<std::int64_t, RebuildRowCount> rows{};

  // An insertion has one leaf case but a row for each node on the way back up, and then one for
  // the root. A leaf at depth 3 therefore adds four rows.
  void add(const rope_model::RopeInsertion& done) {
    ++leafCases[static_cast<std::size_t>(done.leafCase)];
    for (RebuildRow row : done.rows) ++rows[static_cast<std::size_t>(row)];
  }
  std::int64_t row(RebuildRow r) const { return rows[static_cast<std::size_t>(r)]; }
};

// The figures of the gap model, read off its pieces.
struct GapCensus {
  std::vector<gap_model::Piece> pieces;  // in text order
  std::int64_t entries = 0, longestPiece = 0, largestArray = 0;
  std::string text;
};

// Besides the sizes, this joins the pieces into the whole text, which main compares with the
// rope's and statsObject hashes. The longest piece is measured in characters, the largest array in
// entries, and the two maxima may come from different pieces.
GapCensus censusOf(const gap_model::Buffer& buffer) {
  GapCensus c;
  c.pieces = gap_model::piecesInOrder(buffer);
  for (const gap_model::Piece& piece : c.pieces) {
    c.entries += static_cast<std::int64_t>(piece.breaks->size());
    c.longestPiece =
        std::max<std::int64_t>(c.longestPiece, static_cast<std::int64_t>(piece.text->size()));
    c.largestArray =
        std::max<std::int64_t>(c.largestArray, static_cast<std::int64_t>(piece.breaks->size()));
    c.text += *piece.text;
  }
  return c;
}

// u32 text length, u32 entry count, then each entry as i32, for each piece in text order.
std::string piecesSha256(const std::vector<gap_model::Piece>& pieces) {
  // Both lengths go in ahead of a piece's entries, so the same entries divided differently among
  // the pieces give different input. The characters are not hashed here; text_sha256 covers them.
  Sha256Digest digest;
  for (const gap_model::Piece& piece : pieces) {
    digest.addU32(static_cast<std::uint32_t>(piece.text->size()));
    digest.addU32(static_cast<std::uint32_t>(piece.breaks->size()));
    for (std::int32_t entry : *piece.breaks) digest.addI32(entry);
  }
  return digest.finishHex();
}

// The figures of the rope model, from one walk in text order with its own stack.
struct RopeCensus {
  std::int64_t leaves = 0, binaryNodes = 0, unaryNodes = 0, unaryWithUnaryChild = 0;
  // A minLeafDepth of -1 stands for no leaf seen yet, which no real depth can equal.
  std::int64_t height = 0, minLeafDepth = -1, entries = 0, longestLeaf = 0, largestArray = 0;
  std::string leavesSha256;  // u32 depth, u32 text length, u32 entry count, then each entry
  std::string text;
};

// Depth counts edges from the root, and unary nodes count like binary ones. Binary(Leaf,
// Unary(Leaf)) has leaf depths 1 and 2, so the height is 2 and minLeafDepth is 1. The leaves are
// hashed as they are met, so the digest depends on the order in which children are pushed.
RopeCensus censusOf(const rope_model::NodePtr& root) {
  RopeCensus c;
  Sha256Digest digest;
  std::vector<std::pair<const rope_model::Node*, std::int64_t>> pending{{root.get(), 0}};
  while (!pending.empty()) {
    // Copies the pair; a reference into the vector would dangle after the pop_back below.
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->kind) {
      case rope_model::Kind::Leaf: {
        const std::int64_t length = static_cast<std::int64_t>(node->text->size());
        const std::int64_t count = static_cast<std::int64_t>(node->breaks->size());
        ++c.leaves;
        c.height = std::max(c.height, depth);
        c.minLeafDepth = c.minLeafDepth < 0 ? depth : std::min(c.minLeafDepth, depth);
        c.entries += count;
        c.longestLeaf = std::max(c.longestLeaf, length);
        c.largestArray = std::max(c.largestArray, count);
        c.text += *node->text;
        digest.addU32(static_cast<std::uint32_t>(depth));
        digest.addU32(static_cast<std::uint32_t>(length));
        digest.addU32(static_cast<std::uint32_t>(count));
        for (std::int32_t entry : *node->breaks) digest.addI32(entry);
        break;
      }
      case rope_model::Kind::Binary:
        ++c.binaryNodes;
        pending.push_back({node->b.get(), depth + 1});  // the left subtree comes out first
        pending.push_back({node->a.get(), depth + 1});
        break;
      case rope_model::Kind::Unary:
        ++c.unaryNodes;
        // Counts the upper node of each such pair, so a chain of three unary nodes above a leaf
        // adds 2.
        c.unaryWithUnaryChild += node->a->kind == rope_model::Kind::Unary;
        pending.push_back({node->a.get(), depth + 1});
        break;
      default: raiseAuxConstructor();  // no temporary node outlives an insertion
    }
  }
  c.leavesSha256 = digest.finishHex();
  return c;
}

// Only a Binary node has cached counts for its left subtree. With any other root, such as the
// single leaf of an empty rope, the value is absent and is printed as null.
std::optional<std::int32_t> rootCount(const rope_model::NodePtr& root, bool chars) {
  if (root->kind != rope_model::Kind::Binary) return std::nullopt;
  return chars ? root->leftChars : root->leftLineBreaks;
}

// Both models, and what their insertions did so far.
struct Replay {
  gap_model::Buffer gap;
  rope_model::NodePtr rope = rope_model::emptyRope();
  GapTally gapTally;
  RopeTally ropeTally;
  // insertedEntries adds up the entries of the patches' own arrays, independently of what the
  // models hold.
  std::int64_t nonEmptyPatches = 0, insertedEntries = 0;
};

// One line of the step log, for patch `index` after the models took it.
std::string stepLine(std::int64_t index, const FilePatch& patch, const plain_model::Breaks& breaks,
                     const std::string& gapEvents, const std::string& ropeEvents,
                     const Replay& replay, bool withDigests) {
  std::string line;
  JsonObject o(line, false);
  o.integer("patch", index);
  o.integer("position", patch.position);
  o.string("text", patch.text().view());
  o.integer("text_length", static_cast<std::int64_t>(patch.text().view().size()));
  std::string entries = "[";
  for (std::int32_t entry : *breaks) {
    // The opening bracket is one character, so a size above 1 means that an entry is already there
    // and a comma is due.
    if (entries.size() > 1) entries += ',';
    entries += std::to_string(entry);
  }
  o.raw("text_entries", entries + "]");
  o.openObject("gap");
  o.raw("events", "[" + gapEvents + "]");
  o.integer("cursor", replay.gap.cursor);
  o.integer("lineCount", replay.gap.lineCount);
  o.integer("pieces_before_gap", replay.gap.leftTexts.length());
  o.integer("pieces_after_gap", replay.gap.rightTexts.length());
  o.closeObject();
  o.openObject("rope");
  o.raw("events", "[" + ropeEvents + "]");
  o.optionalInteger("root_leftChars", rootCount(replay.rope, true));
  o.optionalInteger("root_leftLineBreaks", rootCount(replay.rope, false));
  o.integer("characters", rope_model::measure(replay.rope).chars);
  o.closeObject();
  // Walks both models in full for this one line, so a small --digest-every on a long trace costs
  // far more than the replay steps themselves. The text hash is taken from the gap model only; the
  // two texts are compared in main, after the replay.
  if (withDigests) {
    const GapCensus gap = censusOf(replay.gap);
    o.openObject("digests");
    o.string("text_sha256", sha256Hex(gap.text));
    o.string("pieces_sha256", piecesSha256(gap.pieces));
    o.string("leaves_sha256", censusOf(replay.rope).leavesSha256);
    o.closeObject();
  }
  o.closeObject();
  return line + "\n";
}

// An event of a step line's list: {"kind":"name"}, or with a count.
void appendEvent(std::string& events, std::string_view kind, std::string_view name,
                 std::optional<std::int32_t> count = std::nullopt) {
  // The writer below appends to the same string, so the comma has to go in before it writes its
  // opening brace.
  if (!events.empty()) events += ',';
  JsonObject o(events, false);
  o.string(kind, name);
  if (count) o.integer("count", *count);
  o.closeObject();
}

// Replays `trace` into both models; with `log`, writes the step log to it as it goes.
Replay replay(const FileTrace& trace, std::ostream* log, std::int64_t digestEvery) {
  Replay r;
  if (log != nullptr) {
    std::string header;
    JsonObject o(header, false);
    o.string("format", "edit-replay-steps");
    o.integer("version", 1);
    o.string("trace", trace.name);
    o.integer("patches", static_cast<std::int64_t>(trace.patches.size()));
    o.closeObject();
    *log << header << '\n';
  }
  std::int64_t index = 0;
  for (const FilePatch& patch : trace.patches) {
    const std::string_view chars = patch.text().view();
    const plain_model::Breaks breaks = plain_model::lineBreaksOf(chars);
    std::string gapEvents, ropeEvents;
    if (!chars.empty()) {  // an empty text changes nothing
      ++r.nonEmptyPatches;
      r.insertedEntries += static_cast<std::int64_t>(breaks->size());
      const plain_model::Text text = plain_model::makeText(std::string(chars));
      // Both models get the same text and the same array, so a difference between them at the end
      // comes from the insertions and not from their input.
      gap_model::GapInsertion gapDone =
          gap_model::insertTelling(r.gap, patch.position, text, breaks);
      rope_model::RopeInsertion ropeDone =
          rope_model::insertTelling(r.rope, patch.position, text, breaks);
      for (const gap_model::GapEvent& event : gapDone.events) {
        r.gapTally.add(event);
        // Comes after the tally, which the stats object needs even when no log is written.
        if (log == nullptr) continue;
        if (event.what == gap_model::GapEvent::What::Path)
          appendEvent(gapEvents, "path", gapPathName(event.path));
        else
          appendEvent(gapEvents, "assembly", breakRecipeKindName(event.recipe), event.count);
      }
      r.ropeTally.add(ropeDone);
      if (log != nullptr) {
        appendEvent(ropeEvents, "leaf_case", leafCaseName(ropeDone.leafCase));
        for (RebuildRow row : ropeDone.rows) appendEvent(ropeEvents, "row", rebuildRowName(row));
      }
      // The new versions replace the old ones only after both insertions have returned and their
      // events have been read.
      r.gap = std::move(gapDone.buffer);
      r.rope = std::move(ropeDone.root);
    }
    if (log != nullptr) {
      // The index starts at 0, so with K = 3 the digests fall on patches 2, 5 and 8. Testing
      // digestEvery first keeps the remainder from dividing by zero.
      const bool withDigests = digestEvery > 0 && (index + 1) % digestEvery == 0;
      *log << stepLine(index, patch, breaks, gapEvents, ropeEvents, r, withDigests);
    }
    // Empty patches take a number and a log line too, so every K-th line is counted over the whole
    // trace and not over the non-empty patches.
    ++index;
  }
  return r;
}

// The `replay_stats --json` object of a finished replay, ended by a line feed.
std::string statsObject(const FileTrace& trace, const Replay& r, const GapCensus& gap,
                        const RopeCensus& rope) {
  std::string out;
  JsonObject o(out, true);
  o.string("format", "edit-replay-stats/1");
  o.string("trace", trace.name);
  o.integer("patches", static_cast<std::int64_t>(trace.patches.size()));
  o.integer("nonempty_patches", r.nonEmptyPatches);
  o.integer("final_length", static_cast<std::int64_t>(gap.text.size()));
  // Entries summed over the inserted texts; the members of the same name under gap and rope count
  // what each model holds at the end.
  o.integer("line_break_entries", r.insertedEntries);
  o.string("text_sha256", sha256Hex(gap.text));

  o.openObject("gap");
  const std::int64_t before = r.gap.leftTexts.length();
  o.integer("pieces", static_cast<std::int64_t>(gap.pieces.size()));
  o.integer("pieces_before_gap", before);
  // Derived from the total: 5 pieces with 2 before the gap leave 3 after it.
  o.integer("pieces_after_gap", static_cast<std::int64_t>(gap.pieces.size()) - before);
  o.integer("cursor", r.gap.cursor);
  o.integer("lineCount", r.gap.lineCount);
  o.integer("line_break_entries", gap.entries);
  o.integer("longest_piece", gap.longestPiece);
  o.integer("largest_array", gap.largestArray);
  o.openObject("paths");
  // Paths that were not taken are written with 0, so the set of keys is the same for every trace.
  for (int p = 0; p < GapPathCount; ++p)
    o.integer(gapPathName(static_cast<GapPath>(p)), r.gapTally.paths[static_cast<std::size_t>(p)]);
  o.closeObject();
  o.openObject("assembly");
  std::int64_t total = 0;
  for (int k = 0; k < BreakRecipeKindCount; ++k) {
    const std::int64_t made = r.gapTally.assemblies[static_cast<std::size_t>(k)];
    o.integer(breakRecipeKindName(static_cast<BreakRecipeKind>(k)), made);
    total += made;
  }
  o.integer("total", total);
  o.integer("count0", r.gapTally.count0);
  o.integer("max_count", r.gapTally.maxCount);
  o.closeObject();
  o.string("pieces_sha256", piecesSha256(gap.pieces));
  o.closeObject();

  o.openObject("rope");
  o.integer("leaves", rope.leaves);
  o.integer("binary_nodes", rope.binaryNodes);
  o.integer("unary_nodes", rope.unaryNodes);
  o.integer("unary_with_unary_child", rope.unaryWithUnaryChild);
  o.integer("height", rope.height);
  o.integer("min_leaf_depth", rope.minLeafDepth);
  o.optionalInteger("root_leftChars", rootCount(r.rope, true));
  o.optionalInteger("root_leftLineBreaks", rootCount(r.rope, false));
  o.integer("line_break_entries", rope.entries);
  o.integer("longest_leaf", rope.longestLeaf);
  o.integer("largest_array", rope.largestArray);
  o.openObject("leaf_cases");
  for (std::size_t c = 0; c < LeafCaseCount; ++c)
    o.integer(leafCaseName(static_cast<LeafCase>(c)), r.ropeTally.leafCases[c]);
  o.closeObject();
  o.openObject("joins");
  // A join merges two sibling leaves into one. after_left counts those made when the changed leaf
  // was the left sibling, after_right those when it was the right one.
  o.integer("after_left", r.ropeTally.row(RebuildRow::LeftJoin));
  o.integer("after_right", r.ropeTally.row(RebuildRow::RightJoin));
  o.closeObject();
  o.integer("merged_unary_at_root", r.ropeTally.row(RebuildRow::RootMergedUnary));
  o.string("leaves_sha256", rope.leavesSha256);
  o.closeObject();
  // Closes the outermost object, which the constructor opened.
  o.closeObject();
  return out + "\n";
}

// Flushes before testing, since a failed write may show only when the buffered bytes reach the
// output.
bool writeOut(std::string_view text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout.flush();
  return std::cout.good();
}

int refuseDifferentTexts() {
  std::cerr << "model_stats: the gap buffer and the rope end with different texts\n";
  return 1;
}

}  // namespace

// Exit status 2 stands for wrong usage; 1 for a failed read, write or replay, and for models that
// disagree.
int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "model_stats: " << error.what << "; try --help\n";
    return 2;
  }
  if (options.help) {
    if (writeOut(Usage)) return 0;
    std::cerr << "model_stats: writing the help failed: " << std::strerror(errno) << '\n';
    return 1;
  }
  try {
    const FileTrace trace = options.tracePath ? readTraceFile(options.tracePath) : builtinTrace();
    const bool logToOutput = options.stepsPath && std::strcmp(options.stepsPath, "-") == 0;
    // Declared outside the branch that opens it, because `log` may point to it until the replay is
    // over.
    std::ofstream file;
    std::ostream* log = nullptr;
    if (options.stepsPath) {
      if (!logToOutput) {
        // Binary mode keeps each line feed as one byte on every platform, and trunc discards an
        // earlier log of that name.
        file.open(options.stepsPath, std::ios::binary | std::ios::trunc);
        if (!file) {
          std::cerr << "model_stats: cannot write the step log "
                    << quotedForTerminal(options.stepsPath) << ": " << std::strerror(errno) << '\n';
          return 1;
        }
      }
      log = logToOutput ? &std::cout : &file;
    }
    const Replay r = replay(trace, log, options.digestEvery);
    if (log != nullptr) {
      log->flush();
      // A stream that fails stays failed, so this one test after the flush covers every line
      // written during the replay.
      if (!log->good()) {
        std::cerr << "model_stats: writing the step log failed: " << std::strerror(errno) << '\n';
        return 1;
      }
    }
    const GapCensus gap = censusOf(r.gap);
    const RopeCensus rope = censusOf(r.rope);
    // Comes before any stats are printed, so texts that differ give an error and no stats object.
    if (gap.text != rope.text) return refuseDifferentTexts();
    // Placed after the comparison, so a run that logs to standard output still reports differing
    // texts through its exit status.
    if (logToOutput) return 0;  // the log is the whole output
    if (!writeOut(statsObject(trace, r, gap, rope))) {
      std::cerr << "model_stats: writing the output failed: " << std::strerror(errno) << '\n';
      return 1;
    }
  } catch (const TraceFileError& error) {
    std::cerr << "model_stats: " << error.what() << '\n';
    return 1;
  } catch (const Failure& failure) {
    char message[128];
    const std::size_t n = failure.formatMessage(message, sizeof message);
    std::cerr << "model_stats: the replay failed: " << std::string(message, n) << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "model_stats: out of memory\n";
    return 1;
  }
  return 0;
}
