#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/insertion_ordered_map.h"
#include "util/json.h"

namespace ov::app {

// What changed in a collection since its changes were last taken, in the terms the journal
// replays them: first drop the `dropped` oldest elements, then rewrite the elements at
// `edited` (positions counted after the drop), then add those from `appended_at` on.
// `whole` means only a whole copy tells (a new collection, or one thinned out in the middle).
struct CollectionChanges {
  bool whole = false;
  size_t dropped = 0;
  std::vector<size_t> edited;
  size_t appended_at = 0;
};

// The bookkeeping behind CollectionChanges. Each element has a sequence number, counted from
// the first element ever added; the log keeps which numbers the journal holds and which of
// those changed in place.
class ChangeLog {
 public:
  void edited(uint64_t seq) {
    if (seq < journaled_end_) edited_.push_back(seq);
  }
  void rebuilt() { whole_ = true; }
  bool any(uint64_t front, uint64_t end) const {
    return whole_ || front != journaled_front_ || end != journaled_end_ || !edited_.empty();
  }
  CollectionChanges changes(uint64_t front) const {
    CollectionChanges c;
    c.whole = whole_;
    if (whole_) return c;
    c.dropped = size_t(std::min(front, journaled_end_) - journaled_front_);
    for (uint64_t seq : edited_)
      if (seq >= front && seq < journaled_end_) c.edited.push_back(size_t(seq - front));
    std::sort(c.edited.begin(), c.edited.end());
    c.edited.erase(std::unique(c.edited.begin(), c.edited.end()), c.edited.end());
    c.appended_at = size_t(std::max(journaled_end_, front) - front);
    return c;
  }
  void taken(uint64_t front, uint64_t end) {
    journaled_front_ = front;
    journaled_end_ = end;
    edited_.clear();
    whole_ = false;
  }

 private:
  uint64_t journaled_front_ = 0, journaled_end_ = 0;  // the numbers the journal holds
  std::vector<uint64_t> edited_;
  bool whole_ = true;  // a new collection goes whole
};

// An insertion-ordered map of text keys whose changes the journal can take (see
// InsertionOrderedMap): values are set through set(), so that no change goes unnoticed.
template <class V>
class JournaledMap {
 public:
  using Entry = typename InsertionOrderedMap<V>::Entry;

  const V* find(std::string_view key) const { return map_.find(key); }
  bool contains(std::string_view key) const { return map_.contains(key); }
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }
  const Entry& at(size_t index) const { return map_.at(index); }

  // A known key keeps its place; a new one goes to the end.
  void set(std::string_view key, V value) {
    if (auto index = map_.index_of(key)) log_.edited(front_ + *index);
    map_[key] = std::move(value);
  }
  void pop_front() {
    map_.pop_front();
    ++front_;
  }
  template <class Pred>
  size_t erase_if(Pred pred) {
    const size_t gone = map_.erase_if(pred);
    if (gone) log_.rebuilt();
    return gone;
  }
  void clear() {
    map_.clear();
    log_.rebuilt();
  }

  bool changed() const { return log_.any(front_, front_ + map_.size()); }
  CollectionChanges changes() const { return log_.changes(front_); }
  void changes_taken() { log_.taken(front_, front_ + map_.size()); }

 private:
  InsertionOrderedMap<V> map_;
  uint64_t front_ = 0;  // the sequence number of the oldest entry
  ChangeLog log_;
};

// A list of JSON records, oldest first, whose changes the journal can take: records are
// changed through edit(), so that no change goes unnoticed.
class JournaledList {
 public:
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Json& operator[](size_t i) const { return items_[i]; }
  auto begin() const { return items_.cbegin(); }
  auto end() const { return items_.cend(); }

  void push_back(Json record) { items_.push_back(std::move(record)); }
  void pop_front() {
    items_.pop_front();
    ++front_;
  }
  // The record at `i`, to change in place.
  Json& edit(size_t i) {
    log_.edited(front_ + i);
    return items_[i];
  }
  template <class Pred>
  size_t erase_if(Pred pred) {
    const size_t gone = std::erase_if(items_, pred);
    if (gone) log_.rebuilt();
    return gone;
  }
  // Keeps the first `n` records.
  void truncate(size_t n) {
    if (n >= items_.size()) return;
    items_.resize(n);
    log_.rebuilt();
  }
  void clear() {
    items_.clear();
    log_.rebuilt();
  }

  bool changed() const { return log_.any(front_, front_ + items_.size()); }
  CollectionChanges changes() const { return log_.changes(front_); }
  void changes_taken() { log_.taken(front_, front_ + items_.size()); }

 private:
  std::deque<Json> items_;
  uint64_t front_ = 0;  // the sequence number of the oldest record
  ChangeLog log_;
};

}  // namespace ov::app
