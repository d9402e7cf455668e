#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/insertion_ordered_map.h"
#include "app/journaled.h"
#include "util/json.h"

namespace ov::app {

// The top-level members of state.json that the connector knows; `other` stands for any
// member it does not know, kept as read.
enum class Member {
  token, user, config, company, tally_port, tally_exe, imported, vouchers, pending, learned, journal, unverified,
  trimmed, created_ledgers, other
};

inline constexpr std::array<std::string_view, 14> MEMBER_KEYS = {
    "token",    "user",     "config",  "company", "tallyPort",  "tallyExe", "imported",
    "vouchers", "pending",  "learned", "journal", "unverified", "trimmed",  "createdLedgers"};

// The member a top-level key names, `other` for an unknown one.
Member member_of(std::string_view key);

using Fingerprints = JournaledMap<std::string>;  // fingerprint -> time recorded
using VoucherList = JournaledList<VoucherRecord>;  // oldest first, trimmed from the front
using PendingList = JournaledList<ParkedRecord>;   // in the order parked
using LessonList = JournaledList<Lesson>;          // least recently taught first

// The persisted state in memory, in the shapes the store works on. The token is held in
// plain; null `user` and `config` mean none.
struct State {
  std::string token;
  Json user;
  Json config;
  std::string company;
  int tally_port = 0;
  std::string tally_exe;
  InsertionOrderedMap<Fingerprints> imported;
  InsertionOrderedMap<VoucherList> vouchers;
  InsertionOrderedMap<PendingList> pending;
  InsertionOrderedMap<LessonList> learned;
  // Written by each fold: that a journal follows this state.json, and from which remote-id
  // stamp its changes may hold vouchers ({"since": "YYYYMMDDHHMMSS"}); null when absent (a
  // file of an older version).
  Json journal;
  // The records of what was sent may lack vouchers since a load that was not whole:
  // {"since": stamp or "" for all, "checked": [company keys checked in the books since]};
  // null when they are whole.
  Json unverified;
  // Per company key, the dates of the fingerprints trimmed to keep within MAX_IMPORTED:
  // {"from": YYYYMMDD, "to": YYYYMMDD}; rows of those dates may no longer be recognised.
  Json trimmed;
  // Per company key, per import stamp ("OVC-" + YYYYMMDDHHMMSS), the names of the ledgers that
  // import created: {"OVC-…": ["name", …]}. Only the connector's own ledgers may be offered for
  // deletion when an import is undone.
  Json created_ledgers;
  // Unknown members, in the order they first appeared, and where each key stands in them.
  std::vector<std::pair<std::string, Json>> others;
  std::unordered_map<std::string, size_t> other_index;
  // The members present, in the order they are written. Each `other` stands for the next
  // entry of `others`.
  std::vector<Member> order = {Member::token, Member::user, Member::config};
  std::array<bool, MEMBER_KEYS.size()> present = {true, true, true};  // by known member

  State() = default;
  State(State&&) = default;
  State& operator=(State&&) = default;

  bool has(Member m) const;
  // Makes `m` present, at the end of the order when it was not.
  void mark(Member m);
  // The unknown member `key`, appended (null) when absent.
  Json& other(const std::string& key);
};

// Calls f(companies) with the member `m` when it is kept per company in collections that note
// their own changes (JournaledMap, JournaledList), and says whether it was: the journal
// writes only what changed in those, and every other member whole whenever its text changes.
// A new member of that shape joins by a line here; the reader, the writer and the journal
// then handle it without more.
template <class S, class F>
bool with_companies(S& s, Member m, F&& f) {
  switch (m) {
    case Member::imported: f(s.imported); return true;
    case Member::vouchers: f(s.vouchers); return true;
    case Member::pending: f(s.pending); return true;
    case Member::learned: f(s.learned); return true;
    default: return false;
  }
}

}  // namespace ov::app
