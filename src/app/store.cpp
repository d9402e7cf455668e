#include "app/store.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/config.h"
#include "app/dpapi.h"
#include "app/journal.h"
#include "app/state.h"
#include "app/state_reader.h"
#include "app/state_writer.h"
#include "platform/durable_file.h"
#include "platform/local_clock.h"
#include "util/file.h"
#include "util/text.h"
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

// The journal is folded into state.json once it grows past this: replaying it stays quick at
// start-up, and the file an older version reads stays close to the state.
constexpr size_t JOURNAL_COMPACT_SIZE = 4u << 20;

constexpr std::string_view READ_ONLY_REFUSAL =
    "not saved: another copy of the connector is using these records, and this one only reads them";

namespace {

// The margin before a fold from which its journal's changes may hold vouchers: an import that
// began before the fold stamps every voucher with the time it began.
constexpr auto FOLD_MARGIN = std::chrono::hours(24);

// `when` in local time as the fourteen digits of a remote-id stamp, YYYYMMDDHHMMSS.
std::string stamp_at(std::chrono::system_clock::time_point when) {
  return util::time_text(platform::local_time(when), "%Y%m%d%H%M%S");
}

// DD-MM-YYYY HH:MM of a stamp.
std::string stamp_display(const std::string& stamp) {
  if (stamp.size() < 12) return stamp;
  return stamp.substr(6, 2) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(0, 4) + " " + stamp.substr(8, 2) + ":" +
         stamp.substr(10, 2);
}

std::string text_member(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string books_check_words(const std::string& since) {
  const std::string which =
      since.empty() ? "every voucher it sent" : "the vouchers it sent since " + stamp_display(since);
  return "Before it sends anything more, it looks in TallyPrime's books for " + which +
         " and records those its records lack.";
}

void add_sentence(std::string& notice, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!notice.empty()) notice += " ";
  notice += sentence;
}

}  // namespace

// What replaying the journal over state.json found.
struct JournalReplay {
  size_t replayed = 0;        // changes laid over
  bool present = false;       // a journal file was there
  bool whole = true;          // every byte of it read as a change of this state.json
  bool follows_other = false; // it follows another state.json than the one read (not folded)
};

struct Store::Impl {
  const util::Clock* clock = nullptr;  // stamps the journal's start and the damaged copies
  std::unique_ptr<StateLock> lock;  // none for a store that only reads
  bool read_only = false;
  std::filesystem::path path;
  std::filesystem::path journal_path;  // "state.journal" beside state.json
  mutable util::Mutex mu;  // guards everything below but the view, and the files
  State state GUARDED_BY(mu);
  std::string save_error GUARDED_BY(mu);
  // protect() of `protected_for`, kept so that frequent saves do not protect the same token
  // again each time.
  std::string protected_for GUARDED_BY(mu);
  std::string protected_token GUARDED_BY(mu);
  size_t last_size GUARDED_BY(mu) = 0;  // length of the last text written, to size the next one
  bool damaged GUARDED_BY(mu) = false;  // the file on disk did not read whole and is still there
  std::string damage_notice GUARDED_BY(mu);
  std::string journal_words GUARDED_BY(mu);  // what the notice says of a journal set aside
  std::string books_words GUARDED_BY(mu);    // what the notice says of the books check to come
  // The journal on disk follows state.json and takes appends; until it does, a save writes
  // state.json whole and starts it.
  bool journal_ready GUARDED_BY(mu) = false;
  // The journal holds bytes that were not replayed (damage, or changes to another state.json):
  // the next fold moves it aside instead of starting it afresh.
  bool journal_damaged GUARDED_BY(mu) = false;
  size_t journal_size GUARDED_BY(mu) = 0;
  MemberTexts written GUARDED_BY(mu);  // what the files hold of the members written whole
  std::shared_ptr<const StoreHooks> hooks GUARDED_BY(mu);
  std::unordered_map<std::string, DateSpan> kept GUARDED_BY(mu);  // by company key, see keep_fingerprints
  mutable util::Mutex view_mu;  // never held across file work
  std::shared_ptr<const SessionView> view GUARDED_BY(view_mu) = std::make_shared<SessionView>();

  void load() REQUIRES(mu);
  // Replays the journal over the state just read from state.json (`base`, absent when the
  // file is); returns how many changes it laid over.
  JournalReplay replay_journal(const std::optional<JournalBase>& base) REQUIRES(mu);
  // After a load: when the journal or state.json did not read whole, marks the records
  // unverified from the stamp that covers what may be lost, and says so in the notice.
  void note_losses(bool had_state_file, const JournalReplay& replay) REQUIRES(mu);
  // Writes what changed since the last write: an entry of the journal, or state.json whole
  // when the journal cannot take it.
  SaveStatus write_change() REQUIRES(mu);
  // Why this store must not write now (it only reads, or another program took the folder's
  // lock it could not take at the start); nothing when it may.
  std::optional<std::string> write_refusal() REQUIRES(mu);
  // Folds the journal into state.json: writes it whole and starts the journal afresh.
  SaveStatus write_whole(bool even_when_clean = false) REQUIRES(mu);
  std::optional<platform::FileFailure> append_entry(EntryKind kind, std::string_view text) REQUIRES(mu);
  // Starts the journal afresh after state.json of `base`; false when it could not be, and the
  // next change then writes state.json whole again.
  bool restart_journal(const JournalBase& base) REQUIRES(mu);
  std::optional<std::string> set_aside_damaged() REQUIRES(mu);
  bool set_aside_journal() REQUIRES(mu);
  // Stamps state.json's `journal` member for the fold about to be written.
  void stamp_journal_follows() REQUIRES(mu);
  std::string stored_token() REQUIRES(mu);
  void take_stored_token(const ReadOutcome& outcome) REQUIRES(mu);
  void publish_view() REQUIRES(mu);
  // Sets save_error from the outcome of a write and publishes the view; that write's status.
  SaveStatus note_outcome(const std::optional<std::string>& failure) REQUIRES(mu);
  void record_fingerprints(const std::string& key, const std::vector<std::string>& fingerprints,
                           const std::string& when) REQUIRES(mu);
};

void Store::Impl::publish_view() {
  auto next = std::make_shared<SessionView>(SessionView{!state.token.empty(), optional_of(state.user), save_error, damage_notice});
  util::MutexLock lock(view_mu);
  view = std::move(next);
}

void Store::Impl::load() {
  state = State();
  damage_notice.clear();
  auto text = util::read_file(path);
  std::optional<JournalBase> base;
  if (text) {
    ReadOutcome outcome = read_state(*text, state);
    damaged = !outcome.whole;
    take_stored_token(outcome);
    last_size = text->size();
    base = journal_base_of(*text);
  }
  const JournalReplay replay = replay_journal(base);
  note_losses(text.has_value(), replay);
  take_changes(state);
  written = member_texts(state, stored_token());
  publish_view();
  // Folded at start-up, so that the run begins with a short journal and state.json whole.
  if (!read_only && (replay.replayed > 0 || journal_damaged)) (void)write_whole();
  add_sentence(damage_notice, books_words);
  publish_view();
}

void Store::Impl::take_stored_token(const ReadOutcome& outcome) {
  if (!outcome.stored_token) return;
  state.token = dpapi::unprotect(*outcome.stored_token, path.parent_path()).value_or("");
  // A token found in the keyring stays there until it changes, and goes at a sign-out.
  if (*outcome.stored_token == dpapi::IN_SECRET_SERVICE && !state.token.empty()) {
    protected_for = state.token;
    protected_token = std::string(dpapi::IN_SECRET_SERVICE);
  }
}

JournalReplay Store::Impl::replay_journal(const std::optional<JournalBase>& base) {
  journal_ready = journal_damaged = false;
  journal_size = 0;
  JournalReplay replay;
  auto bytes = util::read_file(journal_path);
  if (!bytes) return replay;  // none yet: the first save writes state.json whole and starts it
  replay.present = true;
  const JournalScan scan = scan_journal(*bytes);
  if (!scan.base || scan.base != base) {
    // Not the journal of this state.json. Folded into it already (a fold cut short before the
    // journal started afresh), it holds nothing new; otherwise its changes do not fit this
    // file (it is gone, changed, or an older version rewrote it) and the journal is kept aside.
    const bool folded = base && !scan.entries.empty() && scan.entries.back().kind == EntryKind::compacted &&
                        compacted_base(scan.entries.back().text) == base;
    const bool holds_changes = scan.damaged() || std::any_of(scan.entries.begin(), scan.entries.end(), [](const auto& e) {
                                 return e.kind == EntryKind::change;
                               });
    journal_damaged = !folded && holds_changes;
    // A state.json that is not the one its journal began with was changed behind the store's
    // back (or is gone): what it holds can no longer be told from what it held.
    replay.whole = folded;
    replay.follows_other = !folded && scan.base.has_value();
    return replay;
  }
  for (const auto& entry : scan.entries) {
    if (entry.kind != EntryKind::change) continue;
    const ReadOutcome outcome = read_changes(entry.text, state);
    take_stored_token(outcome);
    if (!outcome.whole) {
      journal_damaged = true;
      replay.whole = false;
      return replay;
    }
    ++replay.replayed;
  }
  journal_damaged = scan.damaged();
  replay.whole = !journal_damaged;
  journal_ready = !journal_damaged;
  journal_size = bytes->size();
  return replay;
}

void Store::Impl::note_losses(bool had_state_file, const JournalReplay& replay) {
  journal_words.clear();
  books_words.clear();
  const std::string fold_since = text_member(state.journal, "since");
  // From which stamp the records may lack vouchers; "" for all of them.
  std::optional<std::string> since;
  if (damaged || (!had_state_file && replay.present) || replay.follows_other)
    since = "";  // state.json itself is not what was written
  else if (replay.present && !replay.whole)
    since = fold_since;
  else if (!replay.present && state.journal.is_object())
    since = fold_since;  // a journal followed this state.json and is gone

  if (replay.present && !replay.whole) {
    if (replay.follows_other)
      journal_words = "The connector's journal of recent changes does not belong to its record file, which was changed "
                      "or replaced after the journal began.";
    else if (replay.replayed > 0)
      journal_words = "The connector's journal of recent changes was damaged. It kept the " +
                      util::count_of(replay.replayed, "change", "changes") + " it could read.";
    else
      journal_words = "The connector's journal of recent changes was damaged. It could read none of its changes.";
  } else if (!replay.present && state.journal.is_object()) {
    journal_words = "The connector's journal of recent changes is missing.";
  }
  // A journal kept aside says so with its copy's name; any other is told now.
  if (!journal_damaged) add_sentence(damage_notice, journal_words);

  if (since) {
    std::string earliest = *since;
    if (state.unverified.is_object()) earliest = std::min(earliest, text_member(state.unverified, "since"));
    state.unverified = Json{{"since", earliest}, {"checked", Json::array()}};
    state.mark(Member::unverified);
  }
  if (state.unverified.is_object()) books_words = books_check_words(text_member(state.unverified, "since"));
}

void Store::Impl::stamp_journal_follows() {
  state.journal = Json{{"since", stamp_at(clock->wall_time() - FOLD_MARGIN)}};
  state.mark(Member::journal);
}

std::string Store::Impl::stored_token() {
  if (state.token.empty()) {
    // Signed out: a token kept in the desktop's keyring goes too.
    if (protected_token == dpapi::IN_SECRET_SERVICE) dpapi::forget(path.parent_path());
    protected_for.clear();
    protected_token.clear();
    return "";
  }
  if (protected_for != state.token || protected_token.empty()) {
    // Without protection (nor a keyring off Windows) the token is not written at all; it lasts
    // for this run only.
    protected_token = dpapi::protect(state.token, path.parent_path()).value_or("");
    protected_for = state.token;
  }
  return protected_token;
}

namespace {

// The records of a company's list (none when absent).
template <class R>
std::vector<R> records_of(const JournaledList<R>* list) {
  std::vector<R> out;
  if (!list) return out;
  out.reserve(list->size());
  for (const StoredRecord<R>& stored : *list) out.push_back(stored.record);
  return out;
}

// The time on `clock` as YYYYMMDD-HHMMSS in UTC, for the name of a damaged copy.
std::string utc_stamp(const util::Clock& clock) { return util::time_text(util::utc_time(clock.wall_time()), "%Y%m%d-%H%M%S"); }

const util::SystemClock system_clock;

}  // namespace

std::optional<std::string> Store::Impl::set_aside_damaged() {
  if (!damaged) return std::nullopt;
  auto aside = path;
  aside += ".damaged-" + utc_stamp(*clock);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec && std::filesystem::exists(path)) return "the damaged file could not be moved aside: " + ec.message();
  damaged = false;
  add_sentence(damage_notice,
               "The connector's record file was damaged. It kept what it could read and saved the damaged file as " +
                   util::path_to_utf8(aside) + ".");
  return std::nullopt;
}

bool Store::Impl::set_aside_journal() {
  auto aside = journal_path;
  aside += ".damaged-" + utc_stamp(*clock);
  std::error_code ec;
  std::filesystem::rename(journal_path, aside, ec);
  if (ec && std::filesystem::exists(journal_path)) return false;
  journal_damaged = false;
  add_sentence(damage_notice, (journal_words.empty() ? std::string("The connector's journal of recent changes was damaged.")
                                                     : journal_words) +
                                  " It saved the journal as " + util::path_to_utf8(aside) + ".");
  return true;
}

std::optional<platform::FileFailure> Store::Impl::append_entry(EntryKind kind, std::string_view text) {
  const std::string entry = journal_entry(kind, text);
  platform::AppendingFile file(journal_path);
  if (file.open_failure()) return file.open_failure();
  if (hooks && hooks->mid_append) {
    const size_t half = entry.size() / 2;
    if (auto failure = file.append(std::string_view(entry).substr(0, half))) return failure;
    hooks->mid_append(text);
    if (auto failure = file.append(std::string_view(entry).substr(half))) return failure;
  } else if (auto failure = file.append(entry)) {
    return failure;
  }
  if (hooks && hooks->before_flush) hooks->before_flush(text);
  if (auto failure = file.flush()) return failure;
  journal_size += entry.size();
  return std::nullopt;
}

bool Store::Impl::restart_journal(const JournalBase& base) {
  // A journal that was not replayed whole is kept, never written over.
  journal_ready = false;
  if (journal_damaged && !set_aside_journal()) return false;
  auto temp = journal_path;
  temp += ".tmp";
  journal_damaged = false;
  if (platform::replace_file_durably(journal_path, temp, journal_header(base))) return false;
  journal_ready = true;
  journal_size = JOURNAL_HEADER_SIZE;
  return true;
}

SaveStatus Store::Impl::write_whole(bool even_when_clean) {
  if (auto refusal = write_refusal()) return note_outcome(refusal);
  // Nothing to fold: the journal is empty and state.json mirrors the memory.
  if (!even_when_clean && journal_ready && !damaged && journal_size <= JOURNAL_HEADER_SIZE && save_error.empty())
    return {};
  // A file that did not read whole is moved aside first, never written over.
  std::optional<std::string> failure = set_aside_damaged();
  size_t written_size = 0;
  if (!failure) {
    try {
      stamp_journal_follows();
      std::string text = write_state(state, stored_token(), last_size);
      const JournalBase base = journal_base_of(text);
      // Marked in the journal first: should the process end between the two files, the next
      // load knows this journal is in the new state.json already.
      if (journal_ready && append_entry(EntryKind::compacted, compacted_text(base))) journal_ready = false;
      auto temp = path;
      temp += ".tmp";
      failure = platform::replace_file_durably(path, temp, text);
      written_size = text.size();
      if (!failure) {
        if (hooks && hooks->mid_compaction) hooks->mid_compaction();
        (void)restart_journal(base);  // not started: the next change writes state.json whole
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!failure) {
    last_size = written_size;
    take_changes(state);
    written = member_texts(state, stored_token());
  }
  return note_outcome(failure);
}

std::optional<std::string> Store::Impl::write_refusal() {
  if (read_only) return std::string(READ_ONLY_REFUSAL);
  return lock->refusal();
}

SaveStatus Store::Impl::note_outcome(const std::optional<std::string>& failure) {
  save_error = failure ? util::path_to_utf8(path) + " — " + *failure : std::string();
  publish_view();
  return failure ? SaveStatus::failed(save_error) : SaveStatus();
}

SaveStatus Store::Impl::write_change() {
  if (auto refusal = write_refusal()) return note_outcome(refusal);
  if (damaged || !journal_ready) return write_whole();
  std::optional<std::string> failure;
  try {
    MemberTexts now = written;
    const std::string change = write_changes(state, stored_token(), now);
    if (!change.empty()) {
      if (append_entry(EntryKind::change, change)) {
        // What reached the journal of this entry is unknown: the whole file says it all.
        journal_ready = false;
        return write_whole();
      }
      take_changes(state);
    }
    written = std::move(now);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (SaveStatus written = note_outcome(failure); !written) return written;
  // The change is in the journal; a compaction that fails leaves it there, to try again later.
  if (journal_size > JOURNAL_COMPACT_SIZE && !write_whole()) return note_outcome(std::nullopt);
  return {};
}

namespace {

std::filesystem::path journal_beside(const std::filesystem::path& state_file) {
  return state_file.parent_path() / (state_file.stem().string() + ".journal");
}

}  // namespace

Store::Store(std::filesystem::path state_file, const StateHolder& holder, const util::Clock& clock)
    : impl_(std::make_unique<Impl>()) {
  impl_->clock = &clock;
  impl_->lock = std::make_unique<StateLock>(state_file, holder);  // before anything is read
  impl_->path = std::move(state_file);
  impl_->journal_path = journal_beside(impl_->path);
  util::MutexLock lock(impl_->mu);
  impl_->load();
}

Store::Store(std::filesystem::path state_file)
    : Store(std::move(state_file), this_process("the connector", 0, system_clock), system_clock) {}

Store::Store(std::filesystem::path state_file, ReadOnly) : impl_(std::make_unique<Impl>()) {
  impl_->clock = &system_clock;  // stamps nothing, writing nothing
  impl_->read_only = true;
  impl_->path = std::move(state_file);
  impl_->journal_path = journal_beside(impl_->path);
  util::MutexLock lock(impl_->mu);
  impl_->load();
}

Store::~Store() = default;

const std::filesystem::path& Store::path() const { return impl_->path; }

void Store::load() {
  util::MutexLock lock(impl_->mu);
  impl_->load();
}

SaveStatus Store::rewrite_file() {
  util::MutexLock lock(impl_->mu);
  return impl_->write_whole(true);
}

SaveStatus Store::compact() {
  util::MutexLock lock(impl_->mu);
  return impl_->write_whole();
}

void Store::set_hooks(std::shared_ptr<const StoreHooks> hooks) {
  util::MutexLock lock(impl_->mu);
  impl_->hooks = std::move(hooks);
}

std::filesystem::path Store::journal_path() const { return impl_->journal_path; }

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

SaveStatus Store::set_session(const std::string& token, const std::optional<Json>& user) {
  util::MutexLock lock(impl_->mu);
  impl_->state.token = token;
  impl_->state.user = none_if_null(user);
  return impl_->write_change();
}

SaveStatus Store::clear_session() {
  util::MutexLock lock(impl_->mu);
  impl_->state.token.clear();
  impl_->state.user = Json();
  return impl_->write_change();
}

Store::SessionChange Store::set_session_if(const std::string& expected, const std::optional<Json>& user) {
  util::MutexLock lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return {};
  impl_->state.user = none_if_null(user);
  return {true, impl_->write_change()};
}

Store::SessionChange Store::clear_session_if(const std::string& expected) {
  util::MutexLock lock(impl_->mu);
  if (expected.empty() || impl_->state.token != expected) return {};
  impl_->state.token.clear();
  impl_->state.user = Json();
  return {true, impl_->write_change()};
}

std::optional<Json> Store::config() const {
  util::MutexLock lock(impl_->mu);
  return optional_of(impl_->state.config);
}

SaveStatus Store::set_config(const Json& config) {
  util::MutexLock lock(impl_->mu);
  impl_->state.config = config;
  return impl_->write_change();
}

std::string Store::company() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.company;
}

SaveStatus Store::set_company(const std::string& name) {
  util::MutexLock lock(impl_->mu);
  impl_->state.company = name;
  impl_->state.mark(Member::company);
  return impl_->write_change();
}

int Store::tally_port() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.tally_port;
}

SaveStatus Store::set_tally_port(int port) {
  util::MutexLock lock(impl_->mu);
  impl_->state.tally_port = port;
  impl_->state.mark(Member::tally_port);
  return impl_->write_change();
}

std::string Store::tally_exe() const {
  util::MutexLock lock(impl_->mu);
  return impl_->state.tally_exe;
}

SaveStatus Store::set_tally_exe(const std::string& path) {
  util::MutexLock lock(impl_->mu);
  impl_->state.tally_exe = path;
  impl_->state.mark(Member::tally_exe);
  return impl_->write_change();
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
  for (const auto& fingerprint : fingerprints) known.set(fingerprint, when);
  if (known.size() <= MAX_IMPORTED) return;
  auto kept_span = kept.find(key);
  std::optional<DateSpan> gone;
  while (known.size() > MAX_IMPORTED) {
    // A fingerprint starts with its row's date.
    const std::string date = known.at(0).key.substr(0, 8);
    if (kept_span != kept.end() && date >= kept_span->second.from && date <= kept_span->second.to) break;
    if (!gone) gone = DateSpan{date, date};
    gone->from = std::min(gone->from, date);
    gone->to = std::max(gone->to, date);
    known.pop_front();
  }
  if (!gone) return;
  if (!state.trimmed.is_object()) state.trimmed = Json::object();
  Json& span = state.trimmed[key];
  if (span.is_object() && span.value("from", "") != "") {
    gone->from = std::min(gone->from, span.value("from", gone->from));
    gone->to = std::max(gone->to, span.value("to", gone->to));
  }
  span = Json{{"from", gone->from}, {"to", gone->to}};
  state.mark(Member::trimmed);
}

SaveStatus Store::record_imports(const std::string& company, const std::vector<std::string>& fingerprints,
                           const std::string& when) {
  util::MutexLock lock(impl_->mu);
  impl_->record_fingerprints(company_key(company), fingerprints, when);
  return impl_->write_change();
}

void Store::keep_fingerprints(const std::string& company, std::optional<DateSpan> span) {
  util::MutexLock lock(impl_->mu);
  if (span) impl_->kept[company_key(company)] = std::move(*span);
  else impl_->kept.erase(company_key(company));
}

std::optional<Store::DateSpan> Store::trimmed_fingerprints(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  const Json& trimmed = impl_->state.trimmed;
  if (!trimmed.is_object()) return std::nullopt;
  auto it = trimmed.find(company_key(company));
  if (it == trimmed.end()) return std::nullopt;
  const std::string from = text_member(*it, "from"), to = text_member(*it, "to");
  if (from.empty() || to.empty()) return std::nullopt;
  return DateSpan{from, to};
}

std::vector<VoucherRecord> Store::vouchers(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  return records_of(impl_->state.vouchers.find(company_key(company)));
}

SaveStatus Store::record_vouchers(const std::string& company, const std::vector<VoucherRecord>& records) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::vouchers);
  VoucherList& list = s.vouchers[company_key(company)];
  for (const auto& record : records) list.push_back(record);
  while (list.size() > MAX_VOUCHERS) list.pop_front();
  return impl_->write_change();
}

SaveStatus Store::record_sent(const std::string& company, const std::vector<ParkedRecord>& landed,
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
    // Found by the list's index of remote ids, so a batch costs the same at the caps; each
    // record appended joins it, which keeps one record of an id landed twice in `landed`.
    for (const auto& record : landed) {
      if (!record.remote_id.empty() && list.holds_id(record.remote_id)) continue;
      list.push_back(voucher_record_of(record, when));
    }
    while (list.size() > MAX_VOUCHERS) list.pop_front();
  }
  if (!cleared.empty()) {
    if (PendingList* parked = s.pending.find(key)) {
      std::unordered_set<std::string_view> gone(cleared.begin(), cleared.end());
      parked->erase_if([&](const ParkedRecord& record) { return gone.count(record.remote_id) != 0; });
    }
  }
  return impl_->write_change();
}

Store::VoucherUpdate Store::update_vouchers(const std::string& company,
                                            const std::map<std::string, VoucherPatch>& updates) {
  util::MutexLock lock(impl_->mu);
  VoucherUpdate outcome;
  if (VoucherList* list = impl_->state.vouchers.find(company_key(company))) {
    for (size_t i = 0; i < list->size(); ++i) {
      auto it = updates.find((*list)[i].record.remote_id);
      if (it == updates.end() || it->second.empty()) continue;
      it->second.apply_to(list->edit(i));
      ++outcome.changed;
    }
  }
  outcome.saved = impl_->write_change();
  return outcome;
}

SaveStatus Store::forget_sent(const std::string& company, const std::vector<std::string>& remote_ids,
                        const std::vector<std::string>& fingerprints) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  const std::unordered_set<std::string_view> ids(remote_ids.begin(), remote_ids.end());
  const std::unordered_set<std::string> keys(fingerprints.begin(), fingerprints.end());
  if (VoucherList* list = s.vouchers.find(company_key(company)))
    list->erase_if([&](const VoucherRecord& record) { return ids.count(record.remote_id) != 0; });
  if (Fingerprints* known = s.imported.find(company_key(company)))
    known->erase_if([&](const std::string& key, const std::string&) { return keys.count(key) != 0; });
  return impl_->write_change();
}

std::vector<std::string> Store::created_ledgers(const std::string& company, const std::string& stamp) const {
  util::MutexLock lock(impl_->mu);
  std::vector<std::string> names;
  const Json& all = impl_->state.created_ledgers;
  if (!all.is_object()) return names;
  auto of_company = all.find(company_key(company));
  if (of_company == all.end() || !of_company->is_object()) return names;
  auto of_import = of_company->find(stamp);
  if (of_import == of_company->end() || !of_import->is_array()) return names;
  for (const Json& name : *of_import)
    if (name.is_string() && !name.get<std::string>().empty()) names.push_back(name.get<std::string>());
  return names;
}

SaveStatus Store::set_created_ledgers(const std::string& company, const std::string& stamp,
                                      const std::vector<std::string>& names) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  Json& all = s.created_ledgers;
  if (!all.is_object()) all = Json::object();
  const std::string key = company_key(company);
  if (names.empty()) {
    auto of_company = all.find(key);
    if (of_company == all.end() || !of_company->is_object() || !of_company->contains(stamp)) return {};
    of_company->erase(stamp);
    if (of_company->empty()) all.erase(of_company);
  } else {
    Json& of_company = all[key];
    if (!of_company.is_object()) of_company = Json::object();
    const Json wanted(names);
    if (of_company.value(stamp, Json()) == wanted) return {};
    of_company[stamp] = wanted;
  }
  s.mark(Member::created_ledgers);
  return impl_->write_change();
}

SaveStatus Store::rename_created_ledgers(const std::string& company, const std::map<std::string, std::string>& renamed) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  if (!s.created_ledgers.is_object()) return {};
  auto of_company = s.created_ledgers.find(company_key(company));
  if (of_company == s.created_ledgers.end() || !of_company->is_object()) return {};
  std::map<std::string, std::string> by_key;
  for (const auto& [old_name, new_name] : renamed) by_key[util::to_lower_ascii(util::trim(old_name))] = new_name;
  bool changed = false;
  for (auto& [stamp, names] : of_company->items()) {
    if (!names.is_array()) continue;
    for (Json& name : names) {
      if (!name.is_string()) continue;
      auto it = by_key.find(util::to_lower_ascii(util::trim(name.get<std::string>())));
      if (it == by_key.end() || name == it->second) continue;
      name = it->second;
      changed = true;
    }
  }
  if (!changed) return {};
  s.mark(Member::created_ledgers);
  return impl_->write_change();
}

std::optional<std::string> Store::unverified_since(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  const Json& u = impl_->state.unverified;
  if (!u.is_object()) return std::nullopt;
  auto checked = u.find("checked");
  if (checked != u.end() && checked->is_array())
    for (const Json& name : *checked)
      if (name.is_string() && name.get<std::string>() == company_key(company)) return std::nullopt;
  return text_member(u, "since");
}

SaveStatus Store::records_checked(const std::string& company, size_t recorded) {
  util::MutexLock lock(impl_->mu);
  Json& u = impl_->state.unverified;
  if (!u.is_object()) return {};
  if (!u.contains("checked") || !u["checked"].is_array()) u["checked"] = Json::array();
  u["checked"].push_back(company_key(company));
  const std::string books = company.empty() ? std::string("TallyPrime's books") : "the books of " + company;
  add_sentence(impl_->damage_notice,
               recorded > 0 ? "It has looked in " + books + " and recorded the " +
                                  util::count_of(recorded, "voucher", "vouchers") + " of its own that its records lacked."
                            : "It has looked in " + books + ": its records lacked none of its vouchers there.");
  return impl_->write_change();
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
  for (const auto& [key, list] : impl_->state.learned) add(key);
  return names;
}

std::vector<ParkedRecord> Store::pending_imports(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  return records_of(impl_->state.pending.find(company_key(company)));
}

SaveStatus Store::park_pending(const std::string& company, const std::vector<ParkedRecord>& records) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  const size_t before = list.size();
  for (const auto& record : records)
    if (!list.holds_id(record.remote_id)) list.push_back(record);
  SaveStatus parked = impl_->write_change();
  if (!parked) list.truncate(before);
  return parked;
}

SaveStatus Store::clear_pending(const std::string& company, const std::vector<std::string>& remote_ids) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::pending);
  PendingList& list = s.pending[company_key(company)];
  std::unordered_set<std::string_view> gone(remote_ids.begin(), remote_ids.end());
  list.erase_if([&](const ParkedRecord& record) { return gone.count(record.remote_id) != 0; });
  return impl_->write_change();
}

std::vector<Lesson> Store::lessons(const std::string& company) const {
  util::MutexLock lock(impl_->mu);
  return records_of(impl_->state.learned.find(company_key(company)));
}

SaveStatus Store::replace_lessons(const std::string& company,
                                 const std::function<std::vector<Lesson>(std::vector<Lesson>)>& change) {
  util::MutexLock lock(impl_->mu);
  State& s = impl_->state;
  s.mark(Member::learned);
  LessonList& list = s.learned[company_key(company)];
  std::vector<Lesson> lessons = change(records_of(&list));
  // A lesson that stays keeps the members a newer version wrote into it.
  std::unordered_map<std::string, StoredForm> forms;
  for (const StoredRecord<Lesson>& stored : list)
    if (stored.form) forms.emplace(lesson_index_key(stored.record), stored.form);
  list.clear();
  for (Lesson& lesson : lessons) {
    auto form = forms.find(lesson_index_key(lesson));
    list.push_back(StoredRecord<Lesson>{std::move(lesson), form == forms.end() ? StoredForm() : form->second});
  }
  return impl_->write_change();
}

Store::LessonsForgotten Store::forget_lessons(const std::string& company, const std::vector<LessonKey>& keys) {
  util::MutexLock lock(impl_->mu);
  LessonsForgotten outcome;
  std::unordered_set<std::string> gone;
  for (const LessonKey& key : keys) gone.insert(lesson_index_key(key));
  if (LessonList* list = impl_->state.learned.find(company_key(company)))
    outcome.forgotten = static_cast<int>(
        list->erase_if([&](const Lesson& lesson) { return gone.count(lesson_index_key(lesson)) != 0; }));
  outcome.saved = impl_->write_change();
  return outcome;
}

}  // namespace ov::app
