#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/json.h"

namespace ov::app {

// Fingerprint -> the local time it was recorded ("DD-MM-YYYY HH:MM").
using ImportedKeys = std::unordered_map<std::string, std::string>;

// The one persisted state of the connector, mirrored in state.json. Every operation runs
// under one internal lock and every change saves the whole file before it returns; readers
// return copies. Thread-safe. Company names are keys as given; "" means the key "_".
// Voucher and parked records are JSON objects with the fields in their documented order.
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
  void set_session(const std::string& token, const std::optional<Json>& user);
  void clear_session();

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
  void record_vouchers(const std::string& company, const std::vector<Json>& rows);
  // `updates` maps a remote id to a patch object; returns the number of records changed.
  int update_vouchers(const std::string& company, const std::map<std::string, Json>& updates);

  std::vector<Json> pending_imports(const std::string& company) const;
  void park_pending(const std::string& company, const std::vector<Json>& rows);
  void clear_pending(const std::string& company, const std::vector<std::string>& remote_ids);

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::app
