// Compares a line rope with its plain model (model/rope_model.h): the two trees walked in step,
// node for node, so that every leaf is checked with its depth and the nodes above it (their
// kinds, the side taken at each, and each `BinaryNode`'s cached counts), and every leaf's text
// and array. The walk keeps its own stack: ropes can be thousands of levels high. A hand-built rope
// is copied into the model by `modelOfRope`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "rope/rope_node.h"
#include "model/model_values.h"
#include "model/rope_model.h"
#include "tests/support/shape_report.h"

namespace rope_shape_detail {

inline const char* nameOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::Leaf: return "Leaf";
    case NodeKind::Binary: return "BinaryNode";
    case NodeKind::Unary: return "UnaryNode";
    case NodeKind::LeafPair: return "LeafPair";
    case NodeKind::Ternary: return "TernaryNode";
  }
  return "?";
}

inline const char* nameOf(rope_model::Kind kind) {
  switch (kind) {
    case rope_model::Kind::Leaf: return "Leaf";
    case rope_model::Kind::Binary: return "BinaryNode";
    case rope_model::Kind::Unary: return "UnaryNode";
    case rope_model::Kind::LeafPair: return "LeafPair";
    case rope_model::Kind::Ternary: return "TernaryNode";
  }
  return "?";
}

inline bool sameKind(NodeKind real, rope_model::Kind model) {
  switch (real) {
    case NodeKind::Leaf: return model == rope_model::Kind::Leaf;
    case NodeKind::Binary: return model == rope_model::Kind::Binary;
    case NodeKind::Unary: return model == rope_model::Kind::Unary;
    default: return false;  // a temporary node never belongs in a rope
  }
}

// One node pair of the walk, with the edge that led to it.
struct Visit {
  const RopeNode* real;
  const rope_model::Node* model;
  std::size_t depth;  // edges from the root
  const char* edge;   // "left", "right" or "child"; "root" at the top
};

// The path from the root down to the node being compared: "root: BinaryNode 30/2, left:
// UnaryNode, child: Leaf".
inline std::string pathOf(const std::vector<Visit>& path) {
  std::string shown;
  for (const Visit& v : path) {
    if (!shown.empty()) shown += ", ";
    shown += std::string(v.edge) + ": " + nameOf(v.real->kind);
    if (v.real->kind == NodeKind::Binary) {
      const BinaryNode& b = asBinary(*v.real);
      shown += " " + std::to_string(b.leftChars) + "/" + std::to_string(b.leftLineBreaks);
    }
  }
  return shown;
}

}  // namespace rope_shape_detail

// Empty when the rope under `root` has exactly the model's shape; otherwise the first
// difference in text order, with the leaf it is at or above and the path to it.
inline std::string compareRopeShape(const RopeNode& root, const rope_model::NodePtr& model) {
  using namespace rope_shape_detail;
  using namespace shape_report;
  std::vector<Visit> pending{{&root, model.get(), 0, "root"}};
  std::vector<Visit> path;  // from the root to the node compared
  std::int64_t leaves = 0;  // leaves passed
  while (!pending.empty()) {
    const Visit v = pending.back();
    pending.pop_back();
    path.resize(v.depth);
    path.push_back(v);
    auto where = [&](const char* what) {
      return std::string(what) + " " + std::to_string(leaves) + " (depth " +
             std::to_string(v.depth) + "; " + pathOf(path) + ")";
    };
    const rope_model::Node& m = *v.model;
    if (v.real == nullptr) {
      path.pop_back();
      return where("above leaf") + ": no node where the model has a " + nameOf(m.kind);
    }
    if (!sameKind(v.real->kind, m.kind))
      return where(v.real->kind == NodeKind::Leaf ? "at leaf" : "above leaf") + ": a " +
             nameOf(v.real->kind) + " where the model has a " + nameOf(m.kind);
    switch (v.real->kind) {
      case NodeKind::Leaf: {
        const Leaf& leaf = asLeaf(*v.real);
        const std::string_view text = leaf.text.view();
        if (text != *m.text)
          return where("leaf") + ": " + shownText(text) + " where the model has " +
                 shownText(*m.text) + firstDifference(text, *m.text);
        const auto entries = leaf.lineBreaks.entries();
        if (!std::equal(entries.begin(), entries.end(), m.breaks->begin(), m.breaks->end()))
          return where("leaf") + ": array " + shownArray(entries) + " where the model has " +
                 shownArray(*m.breaks);
        ++leaves;
        break;
      }
      case NodeKind::Binary: {
        const BinaryNode& b = asBinary(*v.real);
        if (b.leftChars != m.leftChars || b.leftLineBreaks != m.leftLineBreaks)
          return where("above leaf") + ": counts " + std::to_string(b.leftChars) + "/" +
                 std::to_string(b.leftLineBreaks) + " where the model has " +
                 std::to_string(m.leftChars) + "/" + std::to_string(m.leftLineBreaks);
        pending.push_back({b.right.get(), m.b.get(), v.depth + 1, "right"});
        pending.push_back({b.left.get(), m.a.get(), v.depth + 1, "left"});
        break;
      }
      default:  // a UnaryNode: temporary kinds never match
        pending.push_back({asUnary(*v.real).child.get(), m.a.get(), v.depth + 1, "child"});
        break;
    }
  }
  return {};
}

// The model of an existing rope, node for node, each `BinaryNode` with the counts it caches: for
// hand-built ropes that no run of insertions from the empty rope reaches. The walk keeps its own
// stack; a temporary node, which never belongs in a rope, raises `AuxConstructor`.
inline rope_model::NodePtr modelOfRope(const RopeNode& root) {
  struct Pending {
    const RopeNode* node;
    bool childrenBuilt;
  };
  std::vector<Pending> pending{{&root, false}};
  std::vector<rope_model::NodePtr> built;  // finished subtrees in text order
  auto takeBuilt = [&built] {
    rope_model::NodePtr last = std::move(built.back());
    built.pop_back();
    return last;
  };
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    switch (p.node->kind) {
      case NodeKind::Leaf: {
        const Leaf& leaf = asLeaf(*p.node);
        const auto entries = leaf.lineBreaks.entries();
        built.push_back(rope_model::leaf(
            plain_model::makeText(std::string(leaf.text.view())),
            plain_model::makeBreaks(std::vector<std::int32_t>(entries.begin(), entries.end()))));
        break;
      }
      case NodeKind::Binary: {
        const BinaryNode& b = asBinary(*p.node);
        if (!p.childrenBuilt) {  // the left subtree first, then the right, then this node
          pending.push_back({p.node, true});
          pending.push_back({b.right.get(), false});
          pending.push_back({b.left.get(), false});
          break;
        }
        rope_model::NodePtr right = takeBuilt();
        rope_model::NodePtr left = takeBuilt();
        built.push_back(rope_model::binaryWithCounts(b.leftChars, b.leftLineBreaks,
                                                     std::move(left), std::move(right)));
        break;
      }
      case NodeKind::Unary:
        if (!p.childrenBuilt) {
          pending.push_back({p.node, true});
          pending.push_back({asUnary(*p.node).child.get(), false});
          break;
        }
        built.push_back(rope_model::unary(takeBuilt()));
        break;
      default: raiseAuxConstructor();
    }
  }
  return takeBuilt();
}
