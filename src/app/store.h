#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <functional>

#include "app/records.h"
#include "app/save_status.h"
#include "app/state_lock.h"
#include "util/clock.h"
#include "util/json.h"

namespace ov::app {

// Fingerprint -> the local time it was recorded ("DD-MM-YYYY HH:MM").
using ImportedKeys = std::unordered_map<std::string, std::string>;

// Per company at most this many fingerprints and voucher records; the oldest go first.
inline constexpr size_t MAX_IMPORTED = 50000;
inline constexpr size_t MAX_VOUCHERS = 20000;

// What the window's status poll shows of the store, published after every load and save so
// that reading it never waits for a save in progress.
struct SessionView {
  bool has_token = false;
  std::optional<Json> user;
  std::string save_error;
  std::string damage_notice;  // see Store::damage_notice()
};

// Points inside the store's writes where a test build stops a process to be killed; `change`
// is the text of the journal entry being written. Never set in the shipped program.
struct StoreHooks {
  std::function<void(std::string_view change)> mid_append;    // half of the entry written
  std::function<void(std::string_view change)> before_flush;  // all of it written, not flushed
  std::function<void()> mid_compaction;                       // state.json replaced, journal not restarted
};

// The one persisted state of the connector: state.json, the whole state as of its last
// compaction, and beside it the journal "state.journal" of the changes made since, each
// flushed to the disk before its operation returns, so a crash or a power loss at any moment
// loads as the state of the last change that returned true. Loading reads state.json and
// replays the journal; an entry cut short or failing its checksum ends the replay there and
// the journal is kept aside ("state.journal.damaged-<time>"), never dropped. The journal is
// compacted into state.json when the store is loaded, when compact() is called (after an
// import, at a clean exit) and when it passes a few MB; state.json is always a complete file.
// A store that writes holds the state folder's lock (StateLock) from before it reads the files
// until it ends, so no other program reads them to write them back meanwhile; one that only
// reads takes no lock and writes nothing, ever.
// Every operation runs under one internal lock; readers return copies. Thread-safe. Company
// names are keys as given; "" means the key "_". Every change appends itself to the journal
// (or writes state.json whole when the journal cannot take it) and returns the SaveStatus of
// that write: on a failure the change stays in memory and the next write that succeeds
// carries it.
class Store {
 public:
  // Takes the folder's lock for `holder`, then loads `state_file` (created on the first
  // change). Throws StateFolderHeld, having read nothing, when another program holds it. The
  // journal's start and the names of damaged copies set aside are stamped on `clock`, which
  // must outlive the store.
  Store(std::filesystem::path state_file, const StateHolder& holder, const util::Clock& clock);
  // The same for this process as "the connector", on the system's clock.
  explicit Store(std::filesystem::path state_file);
  // Reads `state_file` and its journal without the lock and never writes: no fold, no damaged
  // copy set aside, every change stays in memory and reports a failure. For a look beside a
  // running copy.
  struct ReadOnly {};
  Store(std::filesystem::path state_file, ReadOnly);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Reads state.json and the journal in place of the state in memory, then compacts them when
  // the journal held anything.
  void load();
  // Writes the whole state to state.json (temporary file, flush, rename, folder flush) and
  // starts the journal afresh, also when nothing changed ("Try saving again"); never throws.
  SaveStatus rewrite_file();
  // The same, only when the journal holds anything or the last write failed.
  SaveStatus compact();
  // The error of the last write, whoever made it: "" after a successful one, else
  // "<path> — <reason>". For the status shown to the user; a caller that wrote reads its own
  // SaveStatus instead.
  std::string save_error() const;
  // A state file that did not read whole is moved aside as "state.json.damaged-<time>" by the
  // first save, so that nothing it held is lost, and so is a journal that did not replay
  // whole; then this names where the copies are, for the user. "" otherwise.
  std::string damage_notice() const;

  std::string token() const;
  std::optional<Json> user() const;
  // The session and the last save's outcome as of the last load or save; never waits on the
  // store's lock, so a save in progress cannot hold it up.
  SessionView session_view() const;
  SaveStatus set_session(const std::string& token, const std::optional<Json>& user);
  SaveStatus clear_session();
  // The same, only while the store still holds `expected` as its token, checked and changed
  // under one lock: a session check that read a token stores its outcome only if no sign-out
  // or newer sign-in came in between. `changed` says whether the session was changed, `saved`
  // whether that reached the disk.
  struct SessionChange {
    bool changed = false;
    SaveStatus saved;  // fine when nothing changed: nothing was written
  };
  [[nodiscard]] SessionChange set_session_if(const std::string& expected, const std::optional<Json>& user);
  [[nodiscard]] SessionChange clear_session_if(const std::string& expected);

  std::optional<Json> config() const;
  SaveStatus set_config(const Json& config);

  std::string company() const;
  SaveStatus set_company(const std::string& name);

  // 0 when absent, empty or not a whole number.
  int tally_port() const;
  SaveStatus set_tally_port(int port);

  std::string tally_exe() const;
  SaveStatus set_tally_exe(const std::string& path);

  ImportedKeys imported_keys(const std::string& company) const;
  SaveStatus record_imports(const std::string& company, const std::vector<std::string>& fingerprints,
                                    const std::string& when);

  // A span of voucher dates, YYYYMMDD to YYYYMMDD, both included.
  struct DateSpan {
    std::string from, to;
  };
  // While set, the company's fingerprints dated within `span` are not trimmed at MAX_IMPORTED
  // (the oldest outside it are, and the cap may be passed meanwhile): a statement being
  // imported keeps every row of its dates recognised. Nothing ends it.
  void keep_fingerprints(const std::string& company, std::optional<DateSpan> span);
  // The dates of the company's fingerprints trimmed at MAX_IMPORTED so far (rows of those
  // dates sent before may no longer be recognised); nothing when none were.
  std::optional<DateSpan> trimmed_fingerprints(const std::string& company) const;

  std::vector<VoucherRecord> vouchers(const std::string& company) const;
  SaveStatus record_vouchers(const std::string& company, const std::vector<VoucherRecord>& records);
  // For vouchers TallyPrime confirmed, in one save: the fingerprints of `landed` (those not
  // empty) into the import record at `when`, one voucher record each (a remoteId already among
  // the company's voucher records, or earlier in `landed`, is not appended again, so recording
  // the same vouchers twice keeps one record each), and the parked records `cleared` gone. So
  // there is no moment where a batch is both recorded and parked.
  SaveStatus record_sent(const std::string& company, const std::vector<ParkedRecord>& landed,
                                 const std::string& when, const std::vector<std::string>& cleared);
  // Patches the records of each remote id in `updates` (every record of it); `changed` counts
  // the records an update that was not empty reached.
  struct VoucherUpdate {
    int changed = 0;
    SaveStatus saved;
  };
  [[nodiscard]] VoucherUpdate update_vouchers(const std::string& company,
                                              const std::map<std::string, VoucherPatch>& updates);

  // Forgets vouchers that are no longer in TallyPrime (an undone import): their voucher
  // records and the fingerprints of their statement rows, in one save, so those rows can be
  // imported again.
  SaveStatus forget_sent(const std::string& company, const std::vector<std::string>& remote_ids,
                                 const std::vector<std::string>& fingerprints);

  // The names of the ledgers the import `stamp` ("OVC-" + YYYYMMDDHHMMSS) created in the
  // company, as recorded; none when it created none or none is recorded.
  std::vector<std::string> created_ledgers(const std::string& company, const std::string& stamp) const;
  // Records `names` as the ledgers the import `stamp` created, in place of any recorded
  // before; none forgets the import's entry. Nothing changed saves nothing.
  SaveStatus set_created_ledgers(const std::string& company, const std::string& stamp,
                                 const std::vector<std::string>& names);
  // The company's recorded ledgers follow renames made through the connector (`renamed`: old
  // name -> new, old names compared ignoring letter case), so an undo still finds its own
  // ledgers and never takes a later ledger of the old name for one. Nothing renamed saves nothing.
  SaveStatus rename_created_ledgers(const std::string& company, const std::map<std::string, std::string>& renamed);

  std::vector<ParkedRecord> pending_imports(const std::string& company) const;
  // Appends the records whose remoteId is not parked yet. When the save fails nothing is
  // parked, in memory either: a batch whose park is not on disk must not be posted.
  SaveStatus park_pending(const std::string& company, const std::vector<ParkedRecord>& records);
  SaveStatus clear_pending(const std::string& company, const std::vector<std::string>& remote_ids);

  // The company's lessons, least recently taught first.
  std::vector<Lesson> lessons(const std::string& company) const;
  // The company's lessons replaced by what `change` makes of them (least recently taught first),
  // under the store's lock and in one save, so no other change to them comes in between. What
  // a lesson is worth and which to keep is the learning's business, not the store's.
  SaveStatus replace_lessons(const std::string& company,
                             const std::function<std::vector<Lesson>(std::vector<Lesson>)>& change);
  // Forgets the company's lessons of `keys`, in one save.
  struct LessonsForgotten {
    int forgotten = 0;
    SaveStatus saved;
  };
  [[nodiscard]] LessonsForgotten forget_lessons(const std::string& company, const std::vector<LessonKey>& keys);

  // When the state did not load whole (a journal cut, damaged, missing or not belonging to
  // state.json; state.json damaged or changed under its journal), the records of what was sent
  // may lack vouchers that are in the books: then the remote-id stamp (YYYYMMDDHHMMSS) from
  // which the company's vouchers must be looked up in TallyPrime before anything more is sent
  // to it, "" for all of them. Nothing once the records are whole, or checked for the company
  // (records_checked). Kept in state.json across restarts until then.
  std::optional<std::string> unverified_since(const std::string& company) const;
  // The company's records were checked against its books, `recorded` vouchers they lacked
  // recorded (through record_sent): unverified_since() is nothing for it from now on, and the
  // notice says what was found.
  SaveStatus records_checked(const std::string& company, size_t recorded);

  // Every company name the file keeps records under (fingerprints, voucher records, parked
  // records or lessons), each once; "" for the records of no company.
  std::vector<std::string> companies() const;

  const std::filesystem::path& path() const;
  std::filesystem::path journal_path() const;

  // For the crash tests' build only.
  void set_hooks(std::shared_ptr<const StoreHooks> hooks);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::app
