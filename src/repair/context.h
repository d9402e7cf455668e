#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "tally/tally_client.h"

namespace ov::repair {

// What a Context is made of: the connector's settings at the moment of the call and the
// callbacks that reach its store, its caches and its send. Given by name, e.g.
//   Context ctx({.port = 9000, .selected = "Sharma & Sons", .client_factory = ..., ...});
// A callback left empty does nothing and answers its empty value (0, "", no issues; a missing
// client factory gives a TallyClient on 127.0.0.1 at the given port).
struct ContextParts {
  int port = 9000;        // the TallyPrime gateway port the connector uses
  std::string selected{};  // the connector's company; empty: whichever company is open

  // Makes a client for (port, company); an empty company aims at no particular company.
  std::function<tally::TallyClient(int port, const std::string& company)> client_factory{};
  std::function<void(int port)> set_port{};                   // stores a new port
  std::function<void(const std::string& name)> set_company{}; // stores a new company ("" for none)
  std::function<std::string()> remembered_exe{};              // the remembered tally.exe, "" for none
  std::function<void(const std::string& path)> remember_exe{};
  // How many parked vouchers of an interrupted send wait for the company (none: the selected).
  std::function<size_t(const std::optional<std::string>& company)> pending_count{};
  // Settles them and returns the issues of settling.
  std::function<std::vector<diagnosis::Issue>(const std::optional<std::string>& company)> settle{};
  std::function<void()> reload_lists{};  // makes cached ledgers, voucher types, reconciliation stale

  std::string version{};         // the running connector's
  std::string latest_version{};  // the newest the service offers
  std::string download_url{};    // absolute address of the download
  std::string api_base{};        // the service's base address

  std::function<std::string()> store_error{};  // the last failure to save, "" when saving works
  std::function<std::string()> retry_save{};   // saves again: the failure text, "" on success
};

// The connector's own side of the troubleshooter, built by the bridge for each call: its port
// and company (which fixes may change) and its records. Not thread-safe; one lives for one run
// of the checks or one fix, under the bridge's busy lock.
class Context {
 public:
  explicit Context(ContextParts parts);

  int port() const { return parts_.port; }
  const std::string& selected() const { return parts_.selected; }

  // A client for port() aimed at `company`, or at selected() when it is nothing; "" aims at
  // no particular company.
  tally::TallyClient client(const std::optional<std::string>& company = std::nullopt) const;

  // Makes `port` the connector's port, then stores it.
  void set_port(int port);
  // Makes `name` the selected company ("" for none), then stores it.
  void set_company(const std::string& name);

  std::string remembered_exe() const;
  void remember_exe(const std::string& path);
  size_t pending_count(const std::optional<std::string>& company) const;
  std::vector<diagnosis::Issue> settle(const std::optional<std::string>& company);
  void reload_lists();

  const std::string& version() const { return parts_.version; }
  const std::string& latest_version() const { return parts_.latest_version; }
  const std::string& download_url() const { return parts_.download_url; }
  const std::string& api_base() const { return parts_.api_base; }

  std::string store_error() const;
  std::string retry_save();

 private:
  ContextParts parts_;
};

}  // namespace ov::repair
