#include "pipeline/pattern_set.h"

#include <algorithm>
#include <deque>

namespace ov::pipeline {

int PatternSet::trie_child(int node, unsigned char byte) const {
  for (const Edge& e : trie_[static_cast<size_t>(node)])
    if (e.byte == byte) return e.target;
  return -1;
}

int PatternSet::add(std::string_view pattern) {
  if (pattern.empty()) return -1;
  if (nodes_.empty()) {
    nodes_.emplace_back();
    trie_.emplace_back();
  }
  int node = 0;
  for (char ch : pattern) {
    auto byte = static_cast<unsigned char>(ch);
    int next = trie_child(node, byte);
    if (next < 0) {
      next = static_cast<int>(nodes_.size());
      nodes_.emplace_back();
      trie_.emplace_back();
      trie_[static_cast<size_t>(node)].push_back({byte, next});
    }
    node = next;
  }
  Node& end = nodes_[static_cast<size_t>(node)];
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
  for (size_t i = 0; i < nodes_.size(); ++i) {
    auto& kids = trie_[i];
    std::sort(kids.begin(), kids.end(), [](const Edge& a, const Edge& b) { return a.byte < b.byte; });
    nodes_[i].first_edge = static_cast<uint32_t>(edges_.size());
    nodes_[i].edge_count = static_cast<uint32_t>(kids.size());
    edges_.insert(edges_.end(), kids.begin(), kids.end());
  }
  root_next_.fill(0);
  std::deque<int> queue;
  for (const Edge& e : trie_[0]) {
    root_next_[e.byte] = e.target;
    queue.push_back(e.target);  // the root's children fail to the root
  }
  // Breadth first, so that every failure target is complete before it is used.
  while (!queue.empty()) {
    int node = queue.front();
    queue.pop_front();
    for (const Edge& e : trie_[static_cast<size_t>(node)]) {
      int fail = step(nodes_[static_cast<size_t>(node)].fail, e.byte);
      Node& kid = nodes_[static_cast<size_t>(e.target)];
      kid.fail = fail;
      const Node& f = nodes_[static_cast<size_t>(fail)];
      kid.next_output = f.pattern >= 0 ? fail : f.next_output;
      queue.push_back(e.target);
    }
  }
  trie_.clear();
  trie_.shrink_to_fit();
}

}  // namespace ov::pipeline
