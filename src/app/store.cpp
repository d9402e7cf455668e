#include "app/store.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <unordered_set>

#include "app/config.h"
#include "app/dpapi.h"
#include "app/state.h"
#include "app/state_reader.h"
#include "app/state_writer.h"
#include "platform/durable_file.h"

namespace ov::app {
namespace {

std::string company_key(const std::string& company) { return company.empty() ? "_" : company; }

std::string path_text(const std::filesystem::path& p) {
  auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

Json none_if_null(const std::optional<Json>& v) { return v ? *v : Json(); }
std::optional<Json> optional_of(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v;
}

// The whole file, or nothing when it is absent or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

std::string record_text(const Json& record, std::string_view field) {
  if (!record.is_object()) return "";
  auto it = record.find(field);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double record_number(const Json& record, std::string_view field) {
  if (!record.is_object()) return 0;
  auto it = record.find(field);
  return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

bool record_flag(const Json& record, std::string_view field) {
  if (!record.is_object()) return false;
  auto it = record.find(field);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

struct Store::Impl {
  std::filesystem::path path;
  mutable std::mutex mu;  // guards everything below, and the file
  State state;
  std::string save_error;
  // protect() of `protected_for`, kept so that frequent saves do not protect the same token
  // again each time.
  std::string protected_for;
  std::string protected_token;
  size_t last_size = 0;  // length of the last text written, to size the next one
  mutable std::mutex view_mu;  // guards `view` only; never held across file work
  std::shared_ptr<const SessionView> view = std::make_shared<SessionView>();

  void load();
  void save();
  std::string stored_token();
  void publish_view();
};

void Store::Impl::publish_view() {
  auto next = std::make_shared<SessionView>(SessionView{!state.token.empty(), optional_of(state.user), save_error});
  std::lock_guard lock(view_mu);
  view = std::move(next);
}

void Store::Impl::load() {
  auto text = read_file(path);
  if (!text) return;
  ReadOutcome outcome = read_state(*text, state);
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

void Store::Impl::save() {
  std::optional<std::string> failure;
  size_t written = 0;
  try {
    std::string text = write_state(state, stored_token(), last_size);
    auto temp = path;
    temp += ".tmp";
    failure = platform::replace_file_durably(path, temp, text);
    written = text.size();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) {
    save_error = path_text(path) + " — " + *failure;
  } else {
    save_error.clear();
    last_size = written;
  }
  publish_view();
}

Store::Store(std::filesystem::path state_file) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(state_file);
  impl_->load();
}

Store::Store() : Store(app::state_file()) {}

Store::~Store() = default;

const std::filesystem::path& Store::path() const { return impl_->path; }

void Store::load() {
  std::lock_guard lock(impl_->mu);
  impl_->load();
}

void Store::save() {
  std::lock_guard lock(impl_->mu);
  impl_->save();
}

std::string Store::save_error() const {
  std::lock_guard lock(impl_->mu);
  return impl_->save_error;
}

SessionView Store::session_view() const {
  std::shared_ptr<const SessionView> view;
  {
    std::lock_guard lock(impl_->view_mu);
    view = impl_->view;
  }
  return *view;
}

std::string Store::token() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state.token;
}

std::optional<Json> Store::user() const {
  std::lock_guard lock(impl_->mu);
  return optional_of(impl_->state.user);
}

void Store::set_session(const std::string& token, const std::optional<Json>& user) {
  std::lock_guard lock(impl_->mu);
  impl_->state.token = token;
  impl_->state.user = none_if_null(user);
  impl_->save();
}

void Store::clear_session() {
  std::lock_guard lock(impl_->mu);
  impl_->state.token.clear();
  impl_->state.user = Json();
  impl_->save();
}

bool Store::set_session_if(const std::string& expected, const std::optional<Json>& user) {
  std::lock_guard lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return false;
  impl_->state.user = none_if_null(user);
  impl_->save();
  return true;
}

bool Store::clear_session_if(const std::string& expected) {
  std::lock_guard lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return false;
  impl_->state.token.clear();
  impl_->state.user = Json();
  impl_->save();
  return true;
}

std::optional<Json> Store::config() const {
  std::lock_guard lock(impl_->mu);
  return optional_of(impl_->state.config);
}

void Store::set_config(const Json& config) {
  std::lock_guard lock(impl_->mu);
  impl_->state.config = config;
  impl_->save();
}

std::string Store::company() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state.company;
}

void Store::set_company(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  impl_->state.company = name;
  impl_->state.mark(Member::company);
  impl_->save();
}

int Store::tally_port() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state.tally_port;
}

void Store::set_tally_port(int port) {
  std::lock_guard lock(impl_->mu);
  impl_->state.tally_port = port;
  impl_->state.mark(Member::tally_port);
  impl_->save();
}

std::string Store::tally_exe() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state.tally_exe;
}

void Store::set_tally_exe(const std::string& path) {
  std::lock_guard lock(impl_->mu);
  impl_->state.tally_exe = path;
  impl_->state.mark(Member::tally_exe);
  impl_->save();
}

ImportedKeys Store::imported_keys(const std::string& company) const {
  std::lock_guard lock(impl_->mu);
  ImportedKeys keys;
  const Fingerprints* fingerprints = impl_->state.imported.find(company_key(company));
  if (!fingerprints) return keys;
  keys.reserve(fingerprints->size());
  for (const auto& [fingerprint, when] : *fingerprints) keys.emplace(fingerprint, when);
  return keys;
}

void Store::record_imports(const std::string& company, const std::vector<std::string>& fingerprints,
                           const std::string& when) {
  std::lock_guard lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::imported);
  Fingerprints& known = s.imported[company_key(company)];
  for (const auto& fingerprint : fingerprints) known[fingerprint] = when;
  while (known.size() > MAX_IMPORTED) known.pop_front();
  impl_->save();
}

std::vector<Json> Store::vouchers(const std::string& company) const {
  std::lock_guard lock(impl_->mu);
  const VoucherList* list = impl_->state.vouchers.find(company_key(company));
  if (!list) return {};
  return std::vector<Json>(list->begin(), list->end());
}

void Store::record_vouchers(const std::string& company, const std::vector<Json>& rows) {
  std::lock_guard lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::vouchers);
  VoucherList& list = s.vouchers[company_key(company)];
  for (const auto& row : rows)
    if (row.is_object()) list.push_back(row);
  while (list.size() > MAX_VOUCHERS) list.pop_front();
  impl_->save();
}

void Store::record_sent(const std::string& company, const std::vector<std::string>& fingerprints,
                        const std::string& when, const std::vector<Json>& rows) {
  std::lock_guard lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::imported);
  s.mark(Member::vouchers);
  Fingerprints& known = s.imported[company_key(company)];
  for (const auto& fingerprint : fingerprints) known[fingerprint] = when;
  while (known.size() > MAX_IMPORTED) known.pop_front();
  VoucherList& list = s.vouchers[company_key(company)];
  std::unordered_set<std::string> recorded;
  for (const auto& record : list) recorded.insert(record_text(record, "remoteId"));
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    const std::string remote_id = record_text(row, "remoteId");
    if (!remote_id.empty() && !recorded.insert(remote_id).second) continue;
    list.push_back(row);
  }
  while (list.size() > MAX_VOUCHERS) list.pop_front();
  impl_->save();
}

int Store::update_vouchers(const std::string& company, const std::map<std::string, Json>& updates) {
  std::lock_guard lock(impl_->mu);
  int changed = 0;
  if (VoucherList* list = impl_->state.vouchers.find(company_key(company))) {
    for (Json& record : *list) {
      auto it = updates.find(record_text(record, "remoteId"));
      if (it == updates.end() || !it->second.is_object() || it->second.empty()) continue;
      for (const auto& [field, value] : it->second.items()) record[field] = value;
      ++changed;
    }
  }
  impl_->save();
  return changed;
}

std::vector<Json> Store::pending_imports(const std::string& company) const {
  std::lock_guard lock(impl_->mu);
  const PendingList* list = impl_->state.pending.find(company_key(company));
  return list ? *list : std::vector<Json>();
}

void Store::park_pending(const std::string& company, const std::vector<Json>& rows) {
  std::lock_guard lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  std::unordered_set<std::string> parked;
  for (const auto& record : list) parked.insert(record_text(record, "remoteId"));
  for (const auto& row : rows)
    if (row.is_object() && !parked.count(record_text(row, "remoteId"))) list.push_back(row);
  impl_->save();
}

void Store::clear_pending(const std::string& company, const std::vector<std::string>& remote_ids) {
  std::lock_guard lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  std::unordered_set<std::string> gone(remote_ids.begin(), remote_ids.end());
  std::erase_if(list, [&](const Json& record) { return gone.count(record_text(record, "remoteId")) != 0; });
  impl_->save();
}

}  // namespace ov::app
