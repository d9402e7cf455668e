#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/json.h"

namespace ov::app {

// Fingerprint -> the local time it was recorded ("DD-MM-YYYY HH:MM").
using ImportedKeys = std::unordered_map<std::string, std::string>;

// Per company at most this many fingerprints and voucher records; the oldest go first.
inline constexpr size_t MAX_IMPORTED = 50000;
inline constexpr size_t MAX_VOUCHERS = 20000;

// A field of a voucher or parked record. Records read back from the file keep whatever a
// field held, so readers take a field of the wrong type as absent through these.
std::string record_text(const Json& record, std::string_view field);   // "" unless a text
double record_number(const Json& record, std::string_view field);      // 0 unless a number
bool record_flag(const Json& record, std::string_view field);          // false unless a boolean

// The one persisted state of the connector, mirrored in state.json. Every operation runs
// under one internal lock and every change saves the whole file before it returns; readers
// return copies. Thread-safe. Company names are keys as given; "" means the key "_".
// Voucher and parked records are JSON objects with the fields in their documented order.
// What the window's status poll shows of the store, published after every load and save so
// that reading it never waits for a save in progress.
struct SessionView {
  bool has_token = false;
  std::optional<Json> user;
  std::string save_error;
};

class Store {
 public:
  // Loads `state_file` (created on the first change).
  explicit Store(std::filesystem::path state_file);
  // Uses app::state_file().
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void load();
  // Never throws; a failure is reported through save_error().
  void save();
  // "" after a successful save, else "<path> — <reason>".
  std::string save_error() const;

  std::string token() const;
  std::optional<Json> user() const;
  // The session and the last save's outcome as of the last load or save; never waits on the
  // store's lock, so a save in progress cannot hold it up.
  SessionView session_view() const;
  void set_session(const std::string& token, const std::optional<Json>& user);
  void clear_session();
  // The same, only while the store still holds `expected` as its token, checked and changed
  // under one lock: a session check that read a token stores its outcome only if no sign-out
  // or newer sign-in came in between. Return whether the session was changed.
  bool set_session_if(const std::string& expected, const std::optional<Json>& user);
  bool clear_session_if(const std::string& expected);

  std::optional<Json> config() const;
  void set_config(const Json& config);

  std::string company() const;
  void set_company(const std::string& name);

  // 0 when absent, empty or not a whole number.
  int tally_port() const;
  void set_tally_port(int port);

  std::string tally_exe() const;
  void set_tally_exe(const std::string& path);

  ImportedKeys imported_keys(const std::string& company) const;
  void record_imports(const std::string& company, const std::vector<std::string>& fingerprints,
                      const std::string& when);

  std::vector<Json> vouchers(const std::string& company) const;
  // Rows that are not JSON objects are not records and are left out.
  void record_vouchers(const std::string& company, const std::vector<Json>& rows);
  // record_imports and record_vouchers in one save, for vouchers TallyPrime confirmed. A row
  // whose remoteId is already among the company's voucher records (or earlier in `rows`) is
  // not appended again, so recording the same vouchers twice keeps one record each.
  void record_sent(const std::string& company, const std::vector<std::string>& fingerprints,
                   const std::string& when, const std::vector<Json>& rows);
  // `updates` maps a remote id to a patch object; returns the number of records changed.
  int update_vouchers(const std::string& company, const std::map<std::string, Json>& updates);

  std::vector<Json> pending_imports(const std::string& company) const;
  // Appends the rows whose remoteId is not parked yet; rows that are not objects are left out.
  void park_pending(const std::string& company, const std::vector<Json>& rows);
  void clear_pending(const std::string& company, const std::vector<std::string>& remote_ids);

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::app
