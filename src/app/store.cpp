#include "app/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "app/config.h"
#include "app/dpapi.h"
#include "app/state.h"
#include "app/state_reader.h"
#include "app/state_writer.h"
#include "platform/durable_file.h"
#include "util/file.h"
#include "util/path_text.h"
#include "util/thread_annotations.h"

namespace ov::app {
namespace {

std::string company_key(const std::string& company) { return company.empty() ? "_" : company; }

Json none_if_null(const std::optional<Json>& v) { return v ? *v : Json(); }
std::optional<Json> optional_of(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v;
}

}  // namespace

struct Store::Impl {
  std::filesystem::path path;
  mutable util::Mutex mu;  // guards everything below but the view, and the file
  State state GUARDED_BY(mu);
  std::string save_error GUARDED_BY(mu);
  // protect() of `protected_for`, kept so that frequent saves do not protect the same token
  // again each time.
  std::string protected_for GUARDED_BY(mu);
  std::string protected_token GUARDED_BY(mu);
  size_t last_size GUARDED_BY(mu) = 0;  // length of the last text written, to size the next one
  bool damaged GUARDED_BY(mu) = false;  // the file on disk did not read whole and is still there
  std::string damage_notice GUARDED_BY(mu);
  mutable util::Mutex view_mu;  // never held across file work
  std::shared_ptr<const SessionView> view GUARDED_BY(view_mu) = std::make_shared<SessionView>();

  void load() REQUIRES(mu);
  bool save() REQUIRES(mu);
  std::optional<std::string> set_aside_damaged() REQUIRES(mu);
  std::string stored_token() REQUIRES(mu);
  void publish_view() REQUIRES(mu);
  void record_fingerprints(const std::string& key, const std::vector<std::string>& fingerprints,
                           const std::string& when) REQUIRES(mu);
};

void Store::Impl::publish_view() {
  auto next = std::make_shared<SessionView>(SessionView{!state.token.empty(), optional_of(state.user), save_error, damage_notice});
  util::MutexLock lock(view_mu);
  view = std::move(next);
}

void Store::Impl::load() {
  auto text = util::read_file(path);
  if (!text) return;
  ReadOutcome outcome = read_state(*text, state);
  damaged = !outcome.whole;
  if (outcome.stored_token) state.token = dpapi::unprotect(*outcome.stored_token).value_or("");
  last_size = text->size();
  publish_view();
}

std::string Store::Impl::stored_token() {
  if (state.token.empty()) return "";
  if (protected_for != state.token || protected_token.empty()) {
    // Without protection the token is not written at all; it lasts for this run only.
    protected_token = dpapi::protect(state.token).value_or("");
    protected_for = state.token;
  }
  return protected_token;
}

namespace {

// The records of a company's list (none when absent) in their typed form.
template <class Record, class List>
std::vector<Record> typed_records(const List* list, Record (*read)(const Json&)) {
  std::vector<Record> out;
  if (!list) return out;
  out.reserve(list->size());
  for (const Json& record : *list) out.push_back(read(record));
  return out;
}

// The time as YYYYMMDD-HHMMSS in UTC, for the name of a damaged copy.
std::string utc_stamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

std::optional<std::string> Store::Impl::set_aside_damaged() {
  if (!damaged) return std::nullopt;
  auto aside = path;
  aside += ".damaged-" + utc_stamp();
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec && std::filesystem::exists(path)) return "the damaged file could not be moved aside: " + ec.message();
  damaged = false;
  damage_notice = "The connector's record file was damaged. It kept what it could read and saved the damaged file as " +
                  util::path_to_utf8(aside) + ".";
  return std::nullopt;
}

bool Store::Impl::save() {
  // A file that did not read whole is moved aside first, never written over.
  std::optional<std::string> failure = set_aside_damaged();
  size_t written = 0;
  if (!failure) {
    try {
      std::string text = write_state(state, stored_token(), last_size);
      auto temp = path;
      temp += ".tmp";
      failure = platform::replace_file_durably(path, temp, text);
      written = text.size();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (failure) {
    save_error = util::path_to_utf8(path) + " — " + *failure;
  } else {
    save_error.clear();
    last_size = written;
  }
  publish_view();
  return !failure;
}

Store::Store(std::filesystem::path state_file) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(state_file);
  util::MutexLock lock(impl_->mu);
  impl_->load();
}

Store::Store() : Store(app::state_file()) {}

Store::~Store() = default;

const std::filesystem::path& Store::path() const { return impl_->path; }

void Store::load() {
  util::MutexLock lock(impl_->mu);
  impl_->load();
}

bool Store::save() {
  util::MutexLock lock(impl_->mu);
  return impl_->save();
}

std::string Store::save_error() const {
  util::MutexLock lock(impl_->mu);
  return impl_->save_error;
}

std::string Store::damage_notice() const {
  util::MutexLock lock(impl_->mu);
  return impl_->damage_notice;
}

SessionView Store::session_view() const {
  std::shared_ptr<const SessionView> view;
  {
    util::MutexLock lock(impl_->view_mu);
    view = impl_->view;
  }
  return *view;
}

std::string Store::token() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.token;
}

std::optional<Json> Store::user() const {
  util::MutexLock lock(impl_->mu);
  return optional_of(impl_->state.user);
}

bool Store::set_session(const std::string& token, const std::optional<Json>& user) {
  util::MutexLock lock(impl_->mu);
  impl_->state.token = token;
  impl_->state.user = none_if_null(user);
  return impl_->save();
}

bool Store::clear_session() {
  util::MutexLock lock(impl_->mu);
  impl_->state.token.clear();
  impl_->state.user = Json();
  return impl_->save();
}

Store::SessionChange Store::set_session_if(const std::string& expected, const std::optional<Json>& user) {
  util::MutexLock lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return {};
  impl_->state.user = none_if_null(user);
  return {true, impl_->save()};
}

Store::SessionChange Store::clear_session_if(const std::string& expected) {
  util::MutexLock lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return {};
  impl_->state.token.clear();
  impl_->state.user = Json();
  return {true, impl_->save()};
}

std::optional<Json> Store::config() const {
  util::MutexLock lock(impl_->mu);
  return optional_of(impl_->state.config);
}

bool Store::set_config(const Json& config) {
  util::MutexLock lock(impl_->mu);
  impl_->state.config = config;
  return impl_->save();
}

std::string Store::company() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.company;
}

bool Store::set_company(const std::string& name) {
  util::MutexLock lock(impl_->mu);
  impl_->state.company = name;
  impl_->state.mark(Member::company);
  return impl_->save();
}

int Store::tally_port() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.tally_port;
}

bool Store::set_tally_port(int port) {
  util::MutexLock lock(impl_->mu);
  impl_->state.tally_port = port;
  impl_->state.mark(Member::tally_port);
  return impl_->save();
}

std::string Store::tally_exe() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.tally_exe;
}

bool Store::set_tally_exe(const std::string& path) {
  util::MutexLock lock(impl_->mu);
  impl_->state.tally_exe = path;
  impl_->state.mark(Member::tally_exe);
  return impl_->save();
}

ImportedKeys Store::imported_keys(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  ImportedKeys keys;
  const Fingerprints* fingerprints = impl_->state.imported.find(company_key(company));
  if (!fingerprints) return keys;
  keys.reserve(fingerprints->size());
  for (const auto& [fingerprint, when] : *fingerprints) keys.emplace(fingerprint, when);
  return keys;
}

void Store::Impl::record_fingerprints(const std::string& key, const std::vector<std::string>& fingerprints,
                                      const std::string& when) {
  state.mark(Member::imported);
  Fingerprints& known = state.imported[key];
  for (const auto& fingerprint : fingerprints) known[fingerprint] = when;
  while (known.size() > MAX_IMPORTED) known.pop_front();
}

bool Store::record_imports(const std::string& company, const std::vector<std::string>& fingerprints,
                           const std::string& when) {
  util::MutexLock lock(impl_->mu);
  impl_->record_fingerprints(company_key(company), fingerprints, when);
  return impl_->save();
}

std::vector<VoucherRecord> Store::vouchers(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  return typed_records(impl_->state.vouchers.find(company_key(company)), voucher_record_from);
}

bool Store::record_vouchers(const std::string& company, const std::vector<VoucherRecord>& records) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::vouchers);
  VoucherList& list = s.vouchers[company_key(company)];
  for (const auto& record : records) list.push_back(to_json(record));
  while (list.size() > MAX_VOUCHERS) list.pop_front();
  return impl_->save();
}

bool Store::record_sent(const std::string& company, const std::vector<ParkedRecord>& landed,
                        const std::string& when, const std::vector<std::string>& cleared) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  const std::string key = company_key(company);
  if (!landed.empty()) {
    std::vector<std::string> fingerprints;
    fingerprints.reserve(landed.size());
    for (const auto& record : landed)
      if (!record.fingerprint.empty()) fingerprints.push_back(record.fingerprint);
    impl_->record_fingerprints(key, fingerprints, when);

    s.mark(Member::vouchers);
    VoucherList& list = s.vouchers[key];
    // Only the landed ids are looked for among the records, so the cost does not grow with a
    // set of every recorded id.
    std::unordered_set<std::string_view> incoming;
    for (const auto& record : landed)
      if (!record.remote_id.empty()) incoming.insert(record.remote_id);
    std::unordered_set<std::string_view> recorded;
    for (const Json& record : list)
      if (auto id = remote_id_of(record); incoming.count(id)) recorded.insert(id);
    for (const auto& record : landed) {
      if (!record.remote_id.empty() && recorded.count(record.remote_id)) continue;
      list.push_back(to_json(voucher_record_of(record, when)));
      if (!record.remote_id.empty()) recorded.insert(record.remote_id);
    }
    while (list.size() > MAX_VOUCHERS) list.pop_front();
  }
  if (!cleared.empty()) {
    if (PendingList* parked = s.pending.find(key)) {
      std::unordered_set<std::string_view> gone(cleared.begin(), cleared.end());
      std::erase_if(*parked, [&](const Json& record) { return gone.count(remote_id_of(record)) != 0; });
    }
  }
  return impl_->save();
}

Store::VoucherUpdate Store::update_vouchers(const std::string& company, const std::map<std::string, Json>& updates) {
  util::MutexLock lock(impl_->mu);
  VoucherUpdate outcome;
  if (VoucherList* list = impl_->state.vouchers.find(company_key(company))) {
    for (Json& record : *list) {
      auto it = updates.find(std::string(remote_id_of(record)));
      if (it == updates.end() || !it->second.is_object() || it->second.empty()) continue;
      for (const auto& [field, value] : it->second.items()) record[field] = value;
      ++outcome.changed;
    }
  }
  outcome.saved = impl_->save();
  return outcome;
}

bool Store::forget_sent(const std::string& company, const std::vector<std::string>& remote_ids,
                        const std::vector<std::string>& fingerprints) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  const std::unordered_set<std::string_view> ids(remote_ids.begin(), remote_ids.end());
  const std::unordered_set<std::string> keys(fingerprints.begin(), fingerprints.end());
  if (VoucherList* list = s.vouchers.find(company_key(company)))
    std::erase_if(*list, [&](const Json& record) { return ids.count(remote_id_of(record)) != 0; });
  if (Fingerprints* known = s.imported.find(company_key(company)))
    known->erase_if([&](const std::string& key, const std::string&) { return keys.count(key) != 0; });
  return impl_->save();
}

std::vector<std::string> Store::companies() const {
  util::MutexLock lock(impl_->mu);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& key) {
    if (seen.insert(key).second) names.push_back(key == "_" ? "" : key);
  };
  for (const auto& [key, list] : impl_->state.imported) add(key);
  for (const auto& [key, list] : impl_->state.vouchers) add(key);
  for (const auto& [key, list] : impl_->state.pending) add(key);
  return names;
}

std::vector<ParkedRecord> Store::pending_imports(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  return typed_records(impl_->state.pending.find(company_key(company)), parked_record_from);
}

bool Store::park_pending(const std::string& company, const std::vector<ParkedRecord>& records) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  const size_t before = list.size();
  std::unordered_set<std::string> parked;
  for (const Json& record : list) parked.emplace(remote_id_of(record));
  for (const auto& record : records)
    if (parked.insert(record.remote_id).second) list.push_back(to_json(record));
  if (impl_->save()) return true;
  list.resize(before);
  return false;
}

bool Store::clear_pending(const std::string& company, const std::vector<std::string>& remote_ids) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  std::unordered_set<std::string_view> gone(remote_ids.begin(), remote_ids.end());
  std::erase_if(list, [&](const Json& record) { return gone.count(remote_id_of(record)) != 0; });
  return impl_->save();
}

}  // namespace ov::app
