#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  InsertionOrderedMap(const InsertionOrderedMap&) = delete;
  InsertionOrderedMap& operator=(const InsertionOrderedMap&) = delete;

  V* find(std::string_view key) {
    auto index = index_of(key);
    return index ? &entries_[*index].value : nullptr;
  }
  const V* find(std::string_view key) const { return const_cast<InsertionOrderedMap*>(this)->find(key); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // The value under `key`; a new key is appended at the end with a default value.
  V& operator[](std::string_view key) { return find_or_add(key).first; }

  // The same, and where the key stood when it was there already: the key is hashed
  // and looked up once.
  std::pair<V&, std::optional<size_t>> find_or_add(std::string_view key) {
    const size_t h = hash(key);
    if (auto index = index_of(key, h)) return {entries_[*index].value, index};
    if ((live_ + gone_ + 1) * 10 > slots_.size() * 7) rehash(live_ + 1);
    entries_.push_back(Entry{std::string(key), V{}});
    place(h, dropped_ + entries_.size() - 1);
    ++live_;
    return {entries_.back().value, std::nullopt};
  }

  // Removes the oldest entry; the map must not be empty.
  void pop_front() {
    size_t h = hash(entries_.front().key);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
      if (slots_[i].seq == dropped_) {
        slots_[i].seq = kGone;
        break;
      }
    }
    entries_.pop_front();
    ++dropped_, --live_, ++gone_;
  }

  // Removes every entry for which pred(key, value) holds, keeping the order of the others;
  // returns how many went. Rebuilds the index, so it is for rare, bulk removals.
  template <class Pred>
  size_t erase_if(Pred pred) {
    const size_t before = entries_.size();
    std::deque<Entry> kept;
    for (Entry& e : entries_)
      if (!pred(e.key, e.value)) kept.push_back(std::move(e));
    entries_ = std::move(kept);
    dropped_ = 0;
    live_ = entries_.size();
    rehash(live_ + 1, false);
    return before - entries_.size();
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    dropped_ = live_ = gone_ = 0;
  }

  // Where `key` stands, counted from the oldest entry; none when absent.
  std::optional<size_t> index_of(std::string_view key) const { return index_of(key, hash(key)); }
  const Entry& at(size_t index) const { return entries_[index]; }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

 private:
  // An open-addressing index of entry positions: no allocation per key, and a removed
  // entry leaves a marker until the next rehash.
  struct Slot {
    uint64_t seq;  // position of the entry counted from the first entry ever, or a marker
    size_t hash;
  };
  static constexpr uint64_t kEmpty = UINT64_MAX, kGone = UINT64_MAX - 1;

  static size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  size_t mask() const { return slots_.size() - 1; }

  std::optional<size_t> index_of(std::string_view key, size_t h) const {
    if (slots_.empty()) return std::nullopt;
    for (size_t i = h & mask(); slots_[i].seq != kEmpty; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.seq != kGone && s.hash == h && entries_[size_t(s.seq - dropped_)].key == key) return size_t(s.seq - dropped_);
    }
    return std::nullopt;
  }

  void place(size_t h, uint64_t seq) {
    size_t i = h & mask();
    while (slots_[i].seq != kEmpty && slots_[i].seq != kGone) i = (i + 1) & mask();
    if (slots_[i].seq == kGone) --gone_;
    slots_[i] = Slot{seq, h};
  }

  // Growing keeps each key's hash from its slot; after erase_if() the positions changed and
  // every key is hashed again.
  void rehash(size_t wanted, bool positions_kept = true) {
    size_t capacity = 16;
    while (capacity * 7 < wanted * 20) capacity *= 2;  // at most 35% full afterwards
    std::vector<Slot> old(capacity, Slot{kEmpty, 0});
    old.swap(slots_);
    gone_ = 0;
    if (positions_kept) {
      for (const Slot& s : old)
        if (s.seq != kEmpty && s.seq != kGone) place(s.hash, s.seq);
      return;
    }
    uint64_t seq = dropped_;
    for (const Entry& e : entries_) place(hash(e.key), seq++);
  }

  std::deque<Entry> entries_;
  std::vector<Slot> slots_;  // size a power of two, or empty
  uint64_t dropped_ = 0;     // entries removed from the front so far
  size_t live_ = 0, gone_ = 0;
};

}  // namespace ov::app
