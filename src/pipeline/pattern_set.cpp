/*
 * Builds a trie from the added patterns, then turns it into an automaton that never rereads a byte
 * of the searched text. Adding appends nodes and linked child lists; building packs those lists
 * into one sorted edge array and computes the failure and output links that searching follows.
 * Node numbers stay the same throughout, so edges, links and pattern ids survive the packing.
 */
#include "pipeline/pattern_set.h"

#include <algorithm>

namespace ov::pipeline {

int PatternSet::trie_child(int node, unsigned char byte) const {
  for (int e = trie_first_[static_cast<size_t>(node)]; e >= 0; e = trie_edges_[static_cast<size_t>(e)].next)
    if (trie_edges_[static_cast<size_t>(e)].byte == byte) return trie_edges_[static_cast<size_t>(e)].target;
  return -1;
}

int PatternSet::add(std::string_view pattern) {
  if (pattern.empty()) return -1;
  if (nodes_.empty()) {
    nodes_.emplace_back();
    trie_first_.push_back(-1);
  }
  int node = 0;
  for (char ch : pattern) {
    auto byte = static_cast<unsigned char>(ch);
    int next = trie_child(node, byte);
    if (next < 0) {
      next = static_cast<int>(nodes_.size());
      nodes_.emplace_back();
      trie_first_.push_back(-1);
      int& first = trie_first_[static_cast<size_t>(node)];
      // The new edge goes to the front of the list: it stores the old head as its successor before
      // the head is overwritten.
      trie_edges_.push_back({byte, next, first});
      first = static_cast<int>(trie_edges_.size() - 1);
    }
    node = next;
  }
  Node& end = nodes_[static_cast<size_t>(node)];
  // A node that already ends a pattern keeps its id, so duplicates add no length and ids stay
  // aligned with lengths_.
  if (end.pattern < 0) {
    end.pattern = static_cast<int>(lengths_.size());
    lengths_.push_back(static_cast<uint32_t>(pattern.size()));
  }
  return end.pattern;
}

int PatternSet::child(int node, unsigned char byte) const {
  const Node& n = nodes_[static_cast<size_t>(node)];
  auto first = edges_.begin() + n.first_edge;
  auto last = first + n.edge_count;
  // Short edge lists are scanned; longer ones use binary search, which relies on the sort by byte
  // in build().
  if (n.edge_count <= 8) {
    for (auto it = first; it != last; ++it)
      if (it->byte == byte) return it->target;
    return -1;
  }
  auto it = std::lower_bound(first, last, byte, [](const Edge& e, unsigned char b) { return e.byte < b; });
  return (it != last && it->byte == byte) ? it->target : -1;
}

void PatternSet::build() {
  if (nodes_.empty()) return;
  edges_.clear();
  edges_.reserve(trie_edges_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    nodes_[i].first_edge = static_cast<uint32_t>(edges_.size());
    for (int e = trie_first_[i]; e >= 0; e = trie_edges_[static_cast<size_t>(e)].next)
      edges_.push_back({trie_edges_[static_cast<size_t>(e)].byte, trie_edges_[static_cast<size_t>(e)].target});
    nodes_[i].edge_count = static_cast<uint32_t>(edges_.size() - nodes_[i].first_edge);
    std::sort(edges_.begin() + nodes_[i].first_edge, edges_.end(),
              [](const Edge& a, const Edge& b) { return a.byte < b.byte; });
  }
  // The linked lists are given up here, which is why nothing can be added afterwards.
  trie_edges_ = {};
  trie_first_ = {};

  root_next_.fill(0);
  std::vector<int> queue;  // breadth first, so that every failure target is complete before use
  queue.reserve(nodes_.size());
  for (uint32_t e = 0; e < nodes_[0].edge_count; ++e) {
    const Edge& edge = edges_[e];
    root_next_[edge.byte] = edge.target;
    queue.push_back(edge.target);  // the root's children fail to the root
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const Node& node = nodes_[static_cast<size_t>(queue[head])];
    for (uint32_t e = node.first_edge; e < node.first_edge + node.edge_count; ++e) {
      const Edge edge = edges_[e];
      // The parent's failure link is shorter than the parent, so breadth-first order has already
      // completed the nodes this step visits.
      int fail = step(node.fail, edge.byte);
      Node& kid = nodes_[static_cast<size_t>(edge.target)];
      kid.fail = fail;
      const Node& f = nodes_[static_cast<size_t>(fail)];
      // With "she" and "he" added, the node for "she" fails to the node for "he", which ends a
      // pattern and becomes its next output. Reading "she" therefore reports both at end 3.
      kid.next_output = f.pattern >= 0 ? fail : f.next_output;
      queue.push_back(edge.target);
    }
  }
}

}  // namespace ov::pipeline
