/*
 * Builds a tree of figures and prints it in two forms, both by recursion through the groups. The
 * make functions fill only the field that fits the node's kind, and the writers choose by that
 * kind which field to read. Children are printed in the order they were added, so that order is
 * part of the output.
 */
#include "tools/stats_report.h"

#include "tools/escaped_text.h"

#include <iomanip>
#include <ostream>

namespace {
StatsNode named(std::string key, std::string label, StatsNode::Kind kind) {
  StatsNode node;
  node.key = std::move(key);
  node.label = std::move(label);
  node.kind = kind;
  return node;
}
}  // namespace

StatsNode StatsNode::makeInteger(std::string key, std::string label, std::int64_t value) {
  StatsNode node = named(std::move(key), std::move(label), Kind::Integer);
  node.integer = value;
  return node;
}

StatsNode StatsNode::makeNull(std::string key, std::string label) {
  return named(std::move(key), std::move(label), Kind::Null);
}

StatsNode StatsNode::makeString(std::string key, std::string label, std::string value) {
  StatsNode node = named(std::move(key), std::move(label), Kind::String);
  node.string = std::move(value);
  return node;
}

StatsNode StatsNode::makeGroup(std::string key, std::string label, std::vector<StatsNode> children) {
  StatsNode node = named(std::move(key), std::move(label), Kind::Group);
  node.children = std::move(children);
  return node;
}

namespace {

void writeJsonString(std::ostream& out, const std::string& s) {
  std::string quoted;
  appendJsonString(quoted, s);
  out << quoted;
}

void writeJsonValue(std::ostream& out, const StatsNode& node) {
  switch (node.kind) {
    case StatsNode::Kind::Integer: out << node.integer; break;
    case StatsNode::Kind::Null: out << "null"; break;
    case StatsNode::Kind::String: writeJsonString(out, node.string); break;
    case StatsNode::Kind::Group: {
      out << '{';
      bool first = true;
      for (const StatsNode& child : node.children) {
        // Skipped before `first` is touched, so a table-only child at the front leaves no stray
        // comma.
        if (child.tableOnly) continue;
        if (!first) out << ", ";
        first = false;
        writeJsonString(out, child.key);
        out << ": ";
        writeJsonValue(out, child);
      }
      out << '}';
      break;
    }
  }
}

// The group's own label is not printed here but by the caller, one level up, which is why the
// root's label never appears. `tableOnly` is not looked at, since such rows belong in the table.
void writeRows(std::ostream& out, const StatsNode& group, int depth) {
  for (const StatsNode& child : group.children) {
    // Two spaces for each level: a child of a group inside the root, at depth 1, starts in column
    // 3.
    std::string name =
        std::string(static_cast<std::size_t>(depth) * 2, ' ') + terminalText(child.label);
    if (child.kind == StatsNode::Kind::Group) {
      out << name << '\n';
      writeRows(out, child, depth + 1);
      continue;
    }
    // `setw` pads but never cuts, so a name longer than 52 bytes pushes its value to the right. It
    // lasts for one output only, whereas `left` stays set, hence the `right` that lines up the
    // numbers after it.
    out << std::left << std::setw(52) << name << std::right;
    if (child.kind == StatsNode::Kind::Integer) out << std::setw(12) << child.integer;
    if (child.kind == StatsNode::Kind::Null) out << std::setw(12) << "-";
    if (child.kind == StatsNode::Kind::String) out << "  " << terminalText(child.string);
    out << '\n';
  }
}

}  // namespace

void writeJson(std::ostream& out, const StatsNode& root) {
  writeJsonValue(out, root);
  out << '\n';
}

void writeTable(std::ostream& out, const StatsNode& root) { writeRows(out, root, 0); }
