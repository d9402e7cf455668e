#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/insertion_ordered_map.h"
#include "app/record_fields.h"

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

// What both journaled collections share: their elements in order, the sequence number of the
// oldest, and the log of what changed. `Items` is a container trimmed from the front.
template <class Items>
class JournaledCollection {
 public:
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  void pop_front() {
    items_.pop_front();
    ++front_;
  }
  void clear() {
    items_.clear();
    log_.rebuilt();
  }

  bool changed() const { return log_.any(front_, front_ + items_.size()); }
  CollectionChanges changes() const { return log_.changes(front_); }
  void changes_taken() { log_.taken(front_, front_ + items_.size()); }

 protected:
  // The element at `index` is about to change in place.
  void editing(size_t index) { log_.edited(front_ + index); }
  // Elements went from the middle: only a whole copy tells.
  void thinned(size_t gone) {
    if (gone) log_.rebuilt();
  }

  Items items_;

 private:
  uint64_t front_ = 0;  // the sequence number of the oldest element
  ChangeLog log_;
};

// An insertion-ordered map of text keys whose changes the journal can take (see
// InsertionOrderedMap): values are set through set(), so that no change goes unnoticed.
template <class V>
class JournaledMap : public JournaledCollection<InsertionOrderedMap<V>> {
 public:
  using Entry = typename InsertionOrderedMap<V>::Entry;

  const V* find(std::string_view key) const { return this->items_.find(key); }
  bool contains(std::string_view key) const { return this->items_.contains(key); }
  const Entry& at(size_t index) const { return this->items_.at(index); }

  // A known key keeps its place; a new one goes to the end.
  void set(std::string_view key, V value) {
    auto [slot, was_at] = this->items_.find_or_add(key);
    if (was_at) this->editing(*was_at);
    slot = std::move(value);
  }
  template <class Pred>
  size_t erase_if(Pred pred) {
    const size_t gone = this->items_.erase_if(pred);
    this->thinned(gone);
    return gone;
  }
};

// Whether a record carries the remote id of its voucher.
template <class R>
concept HasRemoteId = requires(const R& r) { r.remote_id; };

// A list of records, oldest first, whose changes the journal can take: records are changed
// through edit() or replace(), so that no change goes unnoticed. Each keeps the form the state
// file held it in (see StoredForm). A list of voucher records can also tell whether a record
// of a remote id is there by hash, an index built on first use and kept up as records are
// added and trimmed.
template <class R>
class JournaledList : public JournaledCollection<std::deque<StoredRecord<R>>> {
  using Base = JournaledCollection<std::deque<StoredRecord<R>>>;

 public:
  JournaledList() = default;
  JournaledList(JournaledList&&) = default;  // a deque moves its records without moving each
  JournaledList& operator=(JournaledList&&) = default;
  JournaledList(const JournaledList&) = delete;  // the index would point into the other's records
  JournaledList& operator=(const JournaledList&) = delete;

  const StoredRecord<R>& operator[](size_t i) const { return this->items_[i]; }

  void push_back(R record) { push_back(StoredRecord<R>{std::move(record), {}}); }
  void push_back(StoredRecord<R> stored) {
    this->items_.push_back(std::move(stored));
    if (ids_) ++(*ids_)[id_of(this->items_.back())];
  }
  void pop_front() {
    if (ids_) forget_id(id_of(this->items_.front()));
    Base::pop_front();
  }
  void clear() {
    ids_.reset();
    Base::clear();
  }
  // The record at `i`, to change in place; it keeps its form in the file.
  R& edit(size_t i) {
    this->editing(i);
    ids_.reset();  // the edit may change its remote id
    return this->items_[i].record;
  }
  // The record at `i` replaced, form and all.
  void replace(size_t i, StoredRecord<R> stored) {
    this->editing(i);
    ids_.reset();
    this->items_[i] = std::move(stored);
  }
  // Drops the records `pred` holds for.
  template <class Pred>
  size_t erase_if(Pred pred) {
    ids_.reset();
    const size_t gone = std::erase_if(this->items_, [&](const StoredRecord<R>& s) { return pred(s.record); });
    this->thinned(gone);
    return gone;
  }
  // Keeps the first `n` records.
  void truncate(size_t n) {
    if (n >= this->items_.size()) return;
    ids_.reset();
    this->items_.resize(n);
    this->thinned(1);
  }

  // Whether a record has this remote id ("" for the records without one).
  bool holds_id(std::string_view remote_id) const
    requires HasRemoteId<R>
  {
    if (!ids_) {
      ids_.emplace();
      ids_->reserve(this->items_.size());
      for (const StoredRecord<R>& stored : this->items_) ++(*ids_)[id_of(stored)];
    }
    return ids_->count(remote_id) != 0;
  }

 private:
  static std::string_view id_of(const StoredRecord<R>& stored) {
    if constexpr (HasRemoteId<R>) return stored.record.remote_id;
    else return {};
  }
  void forget_id(std::string_view id) {
    auto it = ids_->find(id);
    if (it != ids_->end() && --it->second == 0) ids_->erase(it);
  }

  // remote id -> how many records carry it; the views point into the records, which a deque
  // keeps in place as records are added and trimmed at the ends. Anything else drops the index.
  // Only ever built for records with a remote id.
  mutable std::optional<std::unordered_map<std::string_view, size_t>> ids_;
};

}  // namespace ov::app
