// A tree of named figures that replay_stats prints as a readable table or as one JSON object.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct StatsNode {
  enum class Kind { Integer, Null, String, Group };

  std::string key;    // the JSON key
  std::string label;  // the table's wording
  Kind kind = Kind::Group;
  std::int64_t integer = 0;
  std::string string;
  std::vector<StatsNode> children;
  bool tableOnly = false;  // shown in the table, left out of the JSON object

  static StatsNode makeInteger(std::string key, std::string label, std::int64_t value);
  static StatsNode makeNull(std::string key, std::string label);
  static StatsNode makeString(std::string key, std::string label, std::string value);
  static StatsNode makeGroup(std::string key, std::string label, std::vector<StatsNode> children);
};

// Strings (keys, labels, values) are written escaped as tools/escaped_text.h says: safe on a
// terminal, valid in JSON, whatever bytes a trace file's name holds.

// The members of `root` (a group) as one JSON object on one line, keys in order.
void writeJson(std::ostream& out, const StatsNode& root);

// The members of `root` as an indented two-column table.
void writeTable(std::ostream& out, const StatsNode& root);
