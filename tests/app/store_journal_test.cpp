// The journal beside state.json: what survives a crash at any byte, damage of every kind, and
// an interrupted compaction. The store runs on real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string_view>

#include "app/journal.h"
#include "store_fixture.h"

namespace ov::app {
namespace {

using testing::parked;
using testing::voucher;

// Everything a caller can read of a store, to compare two of them.
Json snapshot(const Store& s) {
  Json out{{"company", s.company()},       {"tallyPort", s.tally_port()},
           {"tallyExe", s.tally_exe()},    {"config", s.config() ? *s.config() : Json()},
           {"user", s.user() ? *s.user() : Json()}, {"companies", Json::array()}};
  for (const std::string& c : s.companies()) {
    Json fingerprints = Json::array();  // pairs, sorted: a JSON object would look each key up in turn
    const auto keys = s.imported_keys(c);
    for (const auto& [key, when] : std::map<std::string, std::string>(keys.begin(), keys.end()))
      fingerprints.push_back({key, when});
    Json vouchers = Json::array(), pending = Json::array();
    for (const auto& r : s.vouchers(c)) vouchers.push_back(to_json(r));
    for (const auto& r : s.pending_imports(c)) pending.push_back(to_json(r));
    out["companies"].push_back({{"name", c}, {"imported", fingerprints}, {"vouchers", vouchers}, {"pending", pending}});
  }
  return out;
}

std::vector<std::filesystem::path> damaged_journals(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("state.journal.damaged-")) out.push_back(entry.path());
  return out;
}

class StoreJournal : public testing::StoreTest {
 protected:
  std::string journal_text() const { return testing::read_text(journal()); }
  // Where each whole entry of the journal ends.
  std::vector<size_t> entry_ends() const {
    const std::string bytes = journal_text();
    std::vector<size_t> ends;
    for (const auto& e : scan_journal(bytes).entries) ends.push_back(size_t(e.text.data() - bytes.data()) + e.text.size());
    return ends;
  }
};

TEST_F(StoreJournal, ChangesGoToTheJournalAndStateJsonStaysAsCompacted) {
  Store& s = store();
  ASSERT_TRUE(s.set_company("Acme"));  // the first save writes state.json whole and starts the journal
  const std::string compacted = testing::read_text(file());
  ASSERT_TRUE(s.record_imports("Acme", {"f1", "f2"}, "05-01-2024 10:30"));
  ASSERT_TRUE(s.park_pending("Acme", {parked("p1")}));
  ASSERT_TRUE(s.record_sent("Acme", {parked("p1")}, "05-01-2024 10:31", {"p1"}));
  ASSERT_TRUE(s.set_tally_port(9001));
  EXPECT_EQ(testing::read_text(file()), compacted) << "only the journal grows";
  EXPECT_EQ(entry_ends().size(), 4u);
  const Json before = snapshot(s);

  // A restart replays the journal and compacts it: state.json then holds everything.
  EXPECT_EQ(snapshot(reopen()), before);
  EXPECT_EQ(journal_text().size(), JOURNAL_HEADER_SIZE);
  const Json whole = Json::parse(testing::read_text(file()));
  EXPECT_EQ(whole["tallyPort"], 9001);
  EXPECT_EQ(whole["pending"]["Acme"], Json::array());
  EXPECT_EQ(whole["imported"]["Acme"].size(), 3u);
  EXPECT_TRUE(damaged_journals(tmp_.path()).empty());
  EXPECT_EQ(store().damage_notice(), "");
}

// The text of each entry is what every version replays, older ones too: a list's change goes
// as its steps, each record as the state file holds it.
TEST_F(StoreJournal, AListsChangesGoAsTheStepsEveryVersionReplays) {
  Store& s = store();
  ASSERT_TRUE(s.record_vouchers("Acme", {voucher("v1"), voucher("v2")}));
  ASSERT_TRUE(s.compact());
  std::vector<std::string> entries;
  auto hooks = std::make_shared<StoreHooks>();
  hooks->before_flush = [&](std::string_view change) { entries.emplace_back(change); };
  s.set_hooks(hooks);
  auto record = [](const std::string& id, const std::string& ledger, const std::string& tail = "") {
    return R"({"remoteId": ")" + id + R"(", "date": "20240105", "narration": "Rent", "amount": 100.0, )"
           R"("isDebit": true, "ledger": ")" + ledger + R"(", "voucherType": "Payment", "bankLedger": "HDFC Bank", )"
           R"("accountHolder": "Ana Rao", "importedAt": "05-01-2024 10:30")" + tail + "}";
  };
  ASSERT_TRUE(s.record_vouchers("Acme", {voucher("v3")}));
  ASSERT_TRUE(s.update_vouchers("Acme", {{"v2", VoucherPatch{.ledger = "Office", .fingerprint = "fp"}}}).saved);
  ASSERT_TRUE(s.forget_sent("Acme", {"v1"}, {}));
  ASSERT_TRUE(s.park_pending("", {parked("p1")}));
  EXPECT_EQ(entries, (std::vector<std::string>{
                         R"({"vouchers": {"Acme": {"add": [)" + record("v3", "Rent") + "]}}}",
                         R"({"vouchers": {"Acme": {"edit": [[1, )" + record("v2", "Office", R"(, "fingerprint": "fp")") +
                             "]]}}}",
                         R"({"vouchers": {"Acme": {"replace": [)" + record("v2", "Office", R"(, "fingerprint": "fp")") +
                             ", " + record("v3", "Rent") + "]}}}",
                         R"({"pending": {"_": {"replace": [{"remoteId": "p1", "date": "20240105", "narration": "Rent", )"
                         R"("amount": 100.0, "isDebit": true, "ledger": "Rent", "voucherType": "Payment", )"
                         R"("bankLedger": "HDFC Bank", "accountHolder": "Ana Rao", "fingerprint": "20240105|100.00|RENT"}]}}})",
                     }));
}

TEST_F(StoreJournal, AChangeThatChangesNothingWritesNothing) {
  Store& s = store();
  ASSERT_TRUE(s.set_config(Json{{"enabled", true}}));
  const std::string journal_before = journal_text();
  ASSERT_TRUE(s.set_config(Json{{"enabled", true}}));  // the refresher's every-two-minutes save
  EXPECT_EQ(journal_text(), journal_before);
}

// Damage to the end of the journal, as a power cut or a bad disk leaves it: the changes
// before the damage load, nothing after, the journal is kept aside exactly, and the store says so.
TEST_F(StoreJournal, DamageEndsTheReplayThereAndTheJournalIsKeptAside) {
  {
    Store& s = store();
    ASSERT_TRUE(s.set_company("Acme"));
    ASSERT_TRUE(s.record_imports("Acme", {"f1"}, "t1"));
  }
  const Json before_last = snapshot(reopen());  // compacted: the journal starts afresh
  ASSERT_TRUE(store().record_vouchers("Acme", {voucher("v1"), voucher("v2")}));
  const Json with_last = snapshot(store());
  const std::string state_text = testing::read_text(file());
  const std::string whole = journal_text();
  const size_t last_start = JOURNAL_HEADER_SIZE;
  ASSERT_EQ(entry_ends(), std::vector<size_t>{whole.size()});

  struct Case {
    std::string name, journal;
    bool keeps_last;
    bool restart_too = true;  // also checks the start after, compacted
  };
  std::vector<Case> cases;
  for (size_t cut = last_start + 1; cut < whole.size(); ++cut)
    cases.push_back({"cut at byte " + std::to_string(cut), whole.substr(0, cut), false, cut == last_start + 1});
  for (size_t at : {last_start, last_start + 5, last_start + 8, last_start + 20, whole.size() - 1}) {
    std::string flipped = whole;
    flipped[at] ^= 0x10;
    cases.push_back({"byte " + std::to_string(at) + " flipped", flipped, false});
  }
  cases.push_back({"zeros in place of the entry", whole.substr(0, last_start) + std::string(whole.size() - last_start, '\0'), false});
  cases.push_back({"zeros after the entry", whole + std::string(4096, '\0'), true});
  cases.push_back({"the header damaged", "OVJRNL02" + whole.substr(8), false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& copy : damaged_journals(tmp_.path())) std::filesystem::remove(copy);
    testing::write_text(file(), state_text);
    testing::write_text(journal(), c.journal);
    Store& s = reopen();
    EXPECT_EQ(snapshot(s), c.keeps_last ? with_last : before_last);
    const auto copies = damaged_journals(tmp_.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_text(copies[0]), c.journal) << "kept exactly";
    EXPECT_NE(s.damage_notice().find(copies[0].string()), std::string::npos) << s.damage_notice();
    EXPECT_EQ(s.session_view().damage_notice, s.damage_notice());
    if (!c.restart_too) continue;
    const Json loaded = snapshot(s);  // before reopening, which ends `s`
    EXPECT_EQ(snapshot(reopen()), loaded) << "compacted whole at the start";
    EXPECT_EQ(store().damage_notice().find(".damaged-"), std::string::npos) << "the copy was told of once";
    EXPECT_TRUE(store().unverified_since("Acme")) << "until the books are checked, the next start still knows";
  }
}

TEST_F(StoreJournal, AJournalThatDoesNotFollowItsStateJsonIsKeptAsideNotReplayed) {
  Store& s = store();
  ASSERT_TRUE(s.set_company("Acme"));
  ASSERT_TRUE(s.record_imports("Acme", {"f1"}, "t1"));
  const std::string journal_bytes = journal_text();

  struct Case {
    const char* why;
    std::optional<std::string> state_json;
    Json expected_company;
  } cases[] = {
      {"a journal without its state.json", std::nullopt, ""},
      {"a state.json newer than its journal (rewritten by an older version)",
       R"({"token": "", "user": null, "config": null, "company": "Older"})", "Older"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    for (const auto& copy : damaged_journals(tmp_.path())) std::filesystem::remove(copy);
    std::filesystem::remove(file());
    if (c.state_json) testing::write_text(file(), *c.state_json);
    testing::write_text(journal(), journal_bytes);
    Store& again = reopen();
    EXPECT_EQ(again.company(), c.expected_company);
    EXPECT_TRUE(again.imported_keys("Acme").empty()) << "its changes do not fit this file";
    const auto copies = damaged_journals(tmp_.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing::read_text(copies[0]), journal_bytes);
    EXPECT_NE(again.damage_notice().find(copies[0].string()), std::string::npos);
  }
}

// A compaction cut short after state.json was replaced, before the journal started afresh:
// the journal's entries are in the new state.json, so nothing is replayed twice or kept aside.
TEST_F(StoreJournal, ACompactionCutShortLoadsWholeWithoutReplayingTwice) {
  Store& s = store();
  ASSERT_TRUE(s.set_company("Acme"));
  ASSERT_TRUE(s.record_imports("Acme", {"f1", "f2"}, "t1"));
  ASSERT_TRUE(s.record_vouchers("Acme", {voucher("v1")}));
  ASSERT_TRUE(s.park_pending("Acme", {parked("p1")}));
  const Json expected = snapshot(s);
  auto hooks = std::make_shared<StoreHooks>();
  hooks->mid_compaction = [] { throw std::runtime_error("the process ends here"); };
  s.set_hooks(hooks);
  EXPECT_FALSE(s.compact());
  ASSERT_GT(journal_text().size(), JOURNAL_HEADER_SIZE) << "the journal was not restarted";

  Store& again = reopen();
  EXPECT_EQ(snapshot(again), expected);
  EXPECT_EQ(again.vouchers("Acme").size(), 1u);
  EXPECT_EQ(again.pending_imports("Acme").size(), 1u);
  EXPECT_TRUE(damaged_journals(tmp_.path()).empty());
  EXPECT_EQ(again.damage_notice(), "");
}

TEST_F(StoreJournal, AnOldStateJsonWithoutJournalLoadsAndKeepsUnknownMembers) {
  write_file(R"({"token": "", "user": null, "config": null, "company": "Acme", "future": {"x": 1}, )"
             R"("imported": {"Acme": {"f1": "t1"}}})");
  Store& s = store();
  EXPECT_EQ(s.imported_keys("Acme").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(journal())) << "loading writes nothing";
  ASSERT_TRUE(s.record_imports("Acme", {"f2"}, "t2"));
  ASSERT_TRUE(s.set_tally_port(9001));
  Store& again = reopen();
  EXPECT_EQ(again.imported_keys("Acme").size(), 2u);
  EXPECT_EQ(again.tally_port(), 9001);
  EXPECT_EQ(Json::parse(testing::read_text(file()))["future"], (Json{{"x", 1}}));
}

// At the caps every batch drops the oldest fingerprints and records, and an edit rewrites a
// record in place: the journal carries those steps, not the lists.
TEST_F(StoreJournal, TrimmingAtTheCapsAndEditsReplayAsTheyHappened) {
  Store& s = store();
  std::vector<std::string> fps;
  for (size_t i = 0; i < MAX_IMPORTED; ++i) fps.push_back("f" + std::to_string(i));
  std::vector<VoucherRecord> records;
  for (size_t i = 0; i < MAX_VOUCHERS; ++i) records.push_back(voucher("v" + std::to_string(i)));
  ASSERT_TRUE(s.record_imports("Acme", fps, "t0"));
  ASSERT_TRUE(s.record_vouchers("Acme", records));
  ASSERT_TRUE(s.compact());

  // f5 keeps its place with its new time; f0 and f1 make room.
  ASSERT_TRUE(s.record_imports("Acme", {"f5", "new1", "new2"}, "t1"));
  ASSERT_TRUE(s.record_vouchers("Acme", {voucher("w1"), voucher("w2")}));
  ASSERT_EQ(s.update_vouchers("Acme", {{"v5", VoucherPatch{.ledger = "Rent Paid"}}}).changed, 1);
  ASSERT_TRUE(s.forget_sent("Other", {}, {}));
  EXPECT_LT(journal_text().size(), 4000u) << "a few steps, not the lists";
  const Json expected = snapshot(s);

  Store& again = reopen();
  EXPECT_EQ(snapshot(again), expected);
  EXPECT_EQ(again.imported_keys("Acme").count("f1"), 0u);
  EXPECT_EQ(again.imported_keys("Acme").at("f5"), "t1");
  EXPECT_EQ(again.vouchers("Acme").front().remote_id, "v2");
  EXPECT_EQ(again.vouchers("Acme")[3].ledger, "Rent Paid");
}

// The store's operations on plain values, as their contracts state them: what a store must
// load as after the operations that completed.
class StoreModel {
 public:
  void set_company(const std::string& name) { company_ = name; }
  void set_tally_port(int port) { tally_port_ = port; }
  void set_tally_exe(const std::string& path) { tally_exe_ = path; }
  void set_config(const Json& config) { config_ = config; }
  void set_session(const Json& user) { user_ = user; }

  void record_imports(const std::string& company, const std::vector<std::string>& fingerprints, const std::string& when) {
    auto& known = imported_[key(company)];
    for (const auto& fingerprint : fingerprints) {
      auto it = std::find_if(known.begin(), known.end(), [&](const auto& e) { return e.first == fingerprint; });
      if (it != known.end()) it->second = when;
      else known.emplace_back(fingerprint, when);
    }
    while (known.size() > MAX_IMPORTED) known.erase(known.begin());
  }
  void record_vouchers(const std::string& company, const std::vector<VoucherRecord>& records) {
    auto& list = vouchers_[key(company)];
    list.insert(list.end(), records.begin(), records.end());
    while (list.size() > MAX_VOUCHERS) list.erase(list.begin());
  }
  void record_sent(const std::string& company, const std::vector<ParkedRecord>& landed, const std::string& when,
                   const std::vector<std::string>& cleared) {
    if (!landed.empty()) {
      std::vector<std::string> fingerprints;
      for (const auto& r : landed)
        if (!r.fingerprint.empty()) fingerprints.push_back(r.fingerprint);
      record_imports(company, fingerprints, when);
      auto& list = vouchers_[key(company)];
      for (const auto& r : landed)
        if (r.remote_id.empty() || !holds(list, r.remote_id)) record_vouchers(company, {voucher_record_of(r, when)});
    }
    if (auto* parked = pending_.find(key(company)); parked && !cleared.empty()) without(*parked, cleared);
  }
  void update_ledger(const std::string& company, const std::string& remote_id, const std::string& ledger) {
    if (auto* list = vouchers_.find(key(company)))
      for (auto& r : *list)
        if (r.remote_id == remote_id) r.ledger = ledger;
  }
  void forget_sent(const std::string& company, const std::vector<std::string>& remote_ids,
                   const std::vector<std::string>& fingerprints) {
    if (auto* list = vouchers_.find(key(company))) without(*list, remote_ids);
    if (auto* known = imported_.find(key(company)))
      std::erase_if(*known, [&](const auto& e) { return contains(fingerprints, e.first); });
  }
  void park_pending(const std::string& company, const std::vector<ParkedRecord>& records) {
    auto& list = pending_[key(company)];
    for (const auto& r : records)
      if (!holds(list, r.remote_id)) list.push_back(r);
  }
  void clear_pending(const std::string& company, const std::vector<std::string>& remote_ids) {
    without(pending_[key(company)], remote_ids);
  }

  // In the shape of snapshot(): companies in the order their first collection was made.
  Json snapshot() const {
    Json out{{"company", company_}, {"tallyPort", tally_port_}, {"tallyExe", tally_exe_},
             {"config", config_}, {"user", user_}, {"companies", Json::array()}};
    std::vector<std::string> names;
    auto add = [&](const auto& member) {
      for (const auto& [name, collection] : member.entries)
        if (!contains(names, name)) names.push_back(name);
    };
    add(imported_), add(vouchers_), add(pending_);
    for (const auto& name : names) {
      Json fingerprints = Json::array(), vouchers = Json::array(), pending = Json::array();
      if (const auto* known = imported_.find(name)) {
        std::map<std::string, std::string> sorted(known->begin(), known->end());
        for (const auto& [fingerprint, when] : sorted) fingerprints.push_back({fingerprint, when});
      }
      if (const auto* list = vouchers_.find(name))
        for (const auto& r : *list) vouchers.push_back(to_json(r));
      if (const auto* list = pending_.find(name))
        for (const auto& r : *list) pending.push_back(to_json(r));
      out["companies"].push_back({{"name", name == "_" ? "" : name}, {"imported", fingerprints},
                                  {"vouchers", vouchers}, {"pending", pending}});
    }
    return out;
  }

 private:
  // Collections by company key, in the order they were made.
  template <class T>
  struct ByCompany {
    std::vector<std::pair<std::string, T>> entries;
    T* find(const std::string& k) {
      for (auto& [name, value] : entries)
        if (name == k) return &value;
      return nullptr;
    }
    const T* find(const std::string& k) const { return const_cast<ByCompany*>(this)->find(k); }
    T& operator[](const std::string& k) {
      if (T* value = find(k)) return *value;
      return entries.emplace_back(k, T()).second;
    }
  };

  static std::string key(const std::string& company) { return company.empty() ? "_" : company; }
  static bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  template <class Record>
  static bool holds(const std::vector<Record>& list, const std::string& remote_id) {
    return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.remote_id == remote_id; });
  }
  template <class Record>
  static void without(std::vector<Record>& list, const std::vector<std::string>& remote_ids) {
    std::erase_if(list, [&](const Record& r) { return contains(remote_ids, r.remote_id); });
  }

  std::string company_, tally_exe_;
  int tally_port_ = 0;
  Json config_, user_;
  ByCompany<std::vector<std::pair<std::string, std::string>>> imported_;
  ByCompany<std::vector<VoucherRecord>> vouchers_;
  ByCompany<std::vector<ParkedRecord>> pending_;
};

// Any sequence of operations, with the journal cut at any point of any entry (a crash or a
// power loss mid-append), loads as the model of the operations whose entries are whole.
TEST_F(StoreJournal, ACrashAtAnyPointLoadsAsTheOperationsThatCompleted) {
  std::mt19937 random(20240105);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::string companies[] = {"Acme", "", "acme", "Caf\xc3\xa9"};
  auto company = [&] { return companies[pick(4)]; };
  Store& s = store();
  StoreModel model;
  int next_id = 0;
  auto id = [&] { return "r" + std::to_string(next_id++); };
  auto some_ids = [&] {
    std::vector<std::string> ids;
    for (int k = pick(4); k >= 0; --k) ids.push_back("r" + std::to_string(pick(next_id + 1)));
    return ids;
  };
  auto fingerprint = [&] { return "f" + std::to_string(pick(30)); };
  auto when = [&] { return "t" + std::to_string(pick(9)); };
  // A parked record of the id whose fingerprint is one of a few, or none.
  auto row = [&](const std::string& rid) {
    ParkedRecord r = parked(rid);
    r.fingerprint = pick(5) == 0 ? "" : fingerprint();
    return r;
  };
  // Each draws its arguments, applies them to the model and to the store, and says whether the
  // store saved.
  const std::function<SaveStatus()> operations[] = {
      [&] {
        const auto name = company();
        model.set_company(name);
        return s.set_company(name);
      },
      [&] {
        const int port = 9000 + pick(3);
        model.set_tally_port(port);
        return s.set_tally_port(port);
      },
      [&] {
        const auto path = "C:\\T" + std::to_string(pick(3)) + "\\tally.exe";
        model.set_tally_exe(path);
        return s.set_tally_exe(path);
      },
      [&] {
        const Json config{{"enabled", pick(2) == 0}, {"n", pick(5)}};
        model.set_config(config);
        return s.set_config(config);
      },
      [&] {
        const Json user{{"id", pick(3)}};
        model.set_session(user);
        return s.set_session("token", user);
      },
      [&] {
        const auto c = company();
        const std::vector<std::string> fingerprints{fingerprint(), fingerprint()};
        const auto t = when();
        model.record_imports(c, fingerprints, t);
        return s.record_imports(c, fingerprints, t);
      },
      [&] {
        const auto c = company();
        const std::vector<VoucherRecord> records{voucher(id())};
        model.record_vouchers(c, records);
        return s.record_vouchers(c, records);
      },
      [&] {
        const auto c = company();
        const std::vector<ParkedRecord> records{row(id()), row(id())};
        model.park_pending(c, records);
        return s.park_pending(c, records);
      },
      [&] {
        const auto c = company();
        const auto ids = some_ids();
        model.clear_pending(c, ids);
        return s.clear_pending(c, ids);
      },
      [&] {
        const auto c = company();
        std::vector<ParkedRecord> landed;
        for (const auto& rid : some_ids()) landed.push_back(row(pick(6) == 0 ? "" : rid));
        const auto t = when();
        const auto cleared = some_ids();
        model.record_sent(c, landed, t, cleared);
        return s.record_sent(c, landed, t, cleared);
      },
      [&] {
        const auto c = company();
        const auto rid = "r" + std::to_string(pick(next_id + 1));
        const auto ledger = "L" + std::to_string(pick(9));
        model.update_ledger(c, rid, ledger);
        return s.update_vouchers(c, {{rid, VoucherPatch{.ledger = ledger}}}).saved;
      },
      [&] {
        const auto c = company();
        const auto ids = some_ids();
        const std::vector<std::string> fingerprints{fingerprint()};
        model.forget_sent(c, ids, fingerprints);
        return s.forget_sent(c, ids, fingerprints);
      },
      [&] { return s.compact(); },
  };

  ASSERT_TRUE(s.set_company("Acme"));
  model.set_company("Acme");
  struct Point {
    std::string state_json, journal;
    Json expected;
  };
  std::vector<Point> points{{testing::read_text(file()), journal_text(), model.snapshot()}};
  for (int step = 0; step < 150; ++step) {
    ASSERT_TRUE(operations[pick(int(std::size(operations)))]()) << s.save_error();
    points.push_back({testing::read_text(file()), journal_text(), model.snapshot()});
    ASSERT_EQ(snapshot(s), points.back().expected) << "after operation " << step;
  }

  testing::TempFolder crash;
  for (size_t i = 1; i < points.size(); ++i) {
    const Point& before = points[i - 1];
    const Point& after = points[i];
    if (after.state_json != before.state_json) continue;  // compacted: state.json swaps in whole
    const size_t from = before.journal.size(), to = after.journal.size();
    for (size_t cut : {from, from + 1, from + 8, (from + to) / 2, to - (to > from ? 1 : 0), to}) {
      if (cut < from || cut > to) continue;
      SCOPED_TRACE("operation " + std::to_string(i) + ", journal cut at " + std::to_string(cut));
      testing::write_text(crash / "state.json", after.state_json);
      testing::write_text(crash / "state.journal", after.journal.substr(0, cut));
      Store loaded(crash / "state.json");
      EXPECT_EQ(snapshot(loaded), cut == to ? after.expected : before.expected);
      for (const auto& copy : damaged_journals(crash.path())) std::filesystem::remove(copy);
    }
  }
}

}  // namespace
}  // namespace ov::app
