#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ov::app {

// A map from text keys to values that keeps the order in which keys were first inserted,
// finds a key by hash and drops the oldest entry in O(1): the shape of the per-company
// fingerprint map, which holds up to 50,000 entries and is trimmed from the front.
template <class V>
class InsertionOrderedMap {
 public:
  struct Entry {
    std::string key;
    V value;
  };

  InsertionOrderedMap() = default;
  InsertionOrderedMap(InsertionOrderedMap&&) = default;
  InsertionOrderedMap& operator=(InsertionOrderedMap&&) = default;
  // The index points into the entries, so a copy would point into its source.
  InsertionOrderedMap(const InsertionOrderedMap&) = delete;
  InsertionOrderedMap& operator=(const InsertionOrderedMap&) = delete;

  V* find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second - dropped_].value;
  }
  const V* find(std::string_view key) const { return const_cast<InsertionOrderedMap*>(this)->find(key); }
  bool contains(std::string_view key) const { return index_.count(key) != 0; }

  // The value under `key`; a new key is appended at the end with a default value.
  V& operator[](std::string_view key) {
    if (V* v = find(key)) return *v;
    entries_.push_back(Entry{std::string(key), V{}});
    index_.emplace(entries_.back().key, dropped_ + entries_.size() - 1);
    return entries_.back().value;
  }

  // Removes the oldest entry; the map must not be empty.
  void pop_front() {
    index_.erase(entries_.front().key);
    entries_.pop_front();
    ++dropped_;
  }

  void clear() {
    index_.clear();
    entries_.clear();
    dropped_ = 0;
  }
  void reserve(size_t n) { index_.reserve(n); }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

 private:
  // Deque elements never move while others are added or dropped at the ends, so the index
  // can hold views of the keys stored in them.
  std::deque<Entry> entries_;
  std::unordered_map<std::string_view, uint64_t> index_;  // key -> position counted from the first entry ever
  uint64_t dropped_ = 0;                                  // entries removed from the front so far
};

}  // namespace ov::app
