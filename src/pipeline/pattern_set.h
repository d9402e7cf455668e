#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov::pipeline {

// A fixed set of byte strings found all at once (Aho-Corasick): one pass over a text reports
// every occurrence of every pattern, so the cost of a search grows with the text and the
// number of occurrences, not with the number of patterns. Built once, then read-only: search()
// may run on several threads at the same time.
class PatternSet {
 public:
  // Adds `pattern` and returns its id (ids count from 0). Adding the same bytes again returns
  // the id they got first; an empty pattern is not added and gets -1. Only before build().
  int add(std::string_view pattern);

  // Prepares the search; call once, after the last add().
  void build();

  // Length in bytes of the pattern with id `id`.
  size_t length(int id) const { return lengths_[static_cast<size_t>(id)]; }

  // Calls on_match(id, end) for every occurrence of a pattern in `text`, where `end` is the
  // offset just past the occurrence. Occurrences come by increasing `end`; among those ending
  // at the same place, longer patterns first. on_match returns false to stop the search.
  template <class OnMatch>
  void search(std::string_view text, OnMatch&& on_match) const {
    if (nodes_.empty()) return;
    int state = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      state = step(state, static_cast<unsigned char>(text[i]));
      int node = nodes_[state].pattern >= 0 ? state : nodes_[state].next_output;
      for (; node >= 0; node = nodes_[node].next_output)
        if (!on_match(nodes_[node].pattern, i + 1)) return;
    }
  }

 private:
  struct Edge {
    unsigned char byte;
    int target;
  };
  struct Node {
    int fail = 0;          // longest proper suffix of this node's text that is also a node
    int pattern = -1;      // id of the pattern that ends exactly here
    int next_output = -1;  // nearest node on the failure chain that ends a pattern
    uint32_t first_edge = 0;  // this node's edges in edges_, sorted by byte
    uint32_t edge_count = 0;
  };

  int child(int node, unsigned char byte) const;
  int step(int state, unsigned char byte) const {
    for (;;) {
      if (state == 0) return root_next_[byte];
      int next = child(state, byte);
      if (next >= 0) return next;
      state = nodes_[state].fail;
    }
  }
  int trie_child(int node, unsigned char byte) const;

  // The trie while patterns are being added: each node's children as a linked list.
  struct TrieEdge {
    unsigned char byte;
    int target;
    int next;  // the next child of the same node, -1 at the end
  };

  std::vector<Node> nodes_;  // node 0 is the root
  std::vector<Edge> edges_;
  std::array<int, 256> root_next_{};     // the root's transitions, 0 where it has no child
  std::vector<uint32_t> lengths_;        // by pattern id
  std::vector<TrieEdge> trie_edges_;
  std::vector<int> trie_first_;  // node -> its first edge in trie_edges_, -1 when none
};

}  // namespace ov::pipeline
