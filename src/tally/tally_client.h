#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tally/outcome.h"
#include "tally/recon_lines.h"
#include "tally/records.h"
#include "tally/register_reading.h"
#include "tally/reply_verdict.h"
#include "tally/tally_error.h"
#include "util/clock.h"
#include "util/thread_annotations.h"

namespace ov::tally {

// The one sequence of exchanges with TallyPrime: every attempt of every TallyClient runs
// holding it, so TallyPrime never receives two requests at once. It is held for one attempt
// only, never across the pause before a retry, so another exchange may run between a read's
// attempts. Not re-entrant: nothing that holds it talks to TallyPrime. Callers that also hold
// the bridge's busy lock take that one first; the store's lock is never held across it.
util::Mutex& tally_sequence();

// Talks to TallyPrime's XML gateway. A small value object: one is made per bridge request or
// job and keeps no connection between requests. Every request it builds is built aimed at its
// company (requests.h, envelopes.h), and nothing is added to a request once it is built. No
// method changes it, so any thread may use it; the sequence above orders the exchanges of all
// clients. Only transport failures raise TallyError. Every read returns an Outcome, which tells
// an answer from TallyPrime's refusal and from a reply that cannot be read.
class TallyClient {
 public:
  // `company` is trimmed; empty aims requests at TallyPrime's company in front (they name none).
  // `clock` (none: the system's) measures the reply time-outs and the pause before a retry;
  // it must outlive the client.
  explicit TallyClient(std::string host = "127.0.0.1", int port = 9000, double timeout = 60.0,
                       std::string company = "", const util::Clock* clock = nullptr);

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // "http://" + host + ":" + port, no trailing slash.
  const std::string& base_url() const { return base_url_; }
  // Reply time-out in seconds for an operation that names none.
  double timeout() const { return timeout_; }
  const std::string& company() const { return company_; }

  // --- Health and the company in front ---

  // True when the gateway serves an XML request within 5 s; never throws.
  bool ping();
  // The company in front (RESULT, else SVCURRENTCOMPANY), with a 6 s wait and no retry; an
  // answer of nullopt when none is open. A reply that is not TallyPrime's answer is never "none
  // open": a name in a whole RESULT element counts even in a reply not well-formed, anything
  // else not an answer comes back refused or unreadable. Throws TallyError.
  Outcome<std::optional<std::string>> current_company_quick();
  // The same with a 15 s wait and one retry. Throws TallyError.
  Outcome<std::optional<std::string>> current_company();

  // --- Exports (each throws TallyError) ---

  // The companies loaded in TallyPrime, in reply order; never aimed at a company.
  Outcome<std::vector<CompanyEntry>> list_companies();
  // Name and dates of this client's company (matched ignoring case), or of the first named
  // company when the client has none; an answer all empty when the reply lacks it.
  Outcome<CompanyInfo> company_info();
  // Ledgers with their groups; of names equal ignoring case only the first is kept.
  Outcome<std::vector<LedgerEntry>> list_ledgers();
  // Group names, each once (exact comparison).
  Outcome<std::vector<std::string>> ledger_groups();
  // Group -> parent group; a group listed twice keeps its last parent.
  Outcome<GroupParents> group_parents();
  // Voucher types with their base types, each name once; a type without a name is left out.
  Outcome<std::vector<VoucherTypeEntry>> list_voucher_types();
  // Dated vouchers of the range (dates YYYYMMDD, sent as given) with their largest amount.
  Outcome<std::vector<DaybookEntry>> daybook(const std::string& from_yyyymmdd, const std::string& to_yyyymmdd);
  // How many vouchers of the range carry each remote id (from the Voucher Register).
  Outcome<RemoteIdCounts> remote_ids_between(const std::string& frm, const std::string& to);
  // Every bank line of the range's vouchers with its bankers' date (the Voucher Register, 300 s
  // reply time-out, one retry); `bank_names` none: every named ledger line.
  Outcome<std::vector<ReconLine>> recon_rows(const BankNames& bank_names = std::nullopt,
                                             const std::string& frm = "20000101", const std::string& to = "20991231");
  // The range's vouchers as exported, whole (the Voucher Register). A single day waits 120 s
  // for the reply, a longer span 300 s.
  Outcome<RegisterReading> register_vouchers(const std::string& frm, const std::string& to);

  // --- Writes: posted once, never retried; refusals come back in the result ---

  // Posts an Import Data request as built, with a 120 s wait, and reads TallyPrime's reply. The
  // request names its company itself: build it with this client's company() (envelopes.h).
  ImportResult import_data(const std::string& xml);
  // Posts `vouchers`, one or more VOUCHER elements, in a voucher import request aimed at this
  // client's company.
  ImportResult import_vouchers(std::string_view vouchers);
  MasterResult create_ledger(const std::string& name, const std::string& parent);
  // Renames and/or moves the ledger `name`; an empty or blank `new_name` keeps the name.
  MasterResult save_ledger(const std::string& name, const std::string& parent, const std::string& new_name = "");
  MasterResult create_voucher_type(const std::string& name, const std::string& parent);
  // Deletes the ledger `name` (DELETED 1 when it went); TallyPrime refuses one that vouchers
  // still use, with a line error.
  ImportResult delete_ledger(const std::string& name);
  // Deletes the voucher stamped `remote_id` on `day` (YYYYMMDD).
  ImportResult delete_by_remote_id(const std::string& remote_id, const std::string& day,
                                   const std::string& voucher_type);

  // --- The shared exchange ---

  // Posts `xml` as it is and returns the decoded, sanitized reply whatever its HTTP status.
  // `timeout` is the reply time-out (default: the client's); `retries` further attempts follow
  // a failed one after 0.4 s, each attempt in the sequence. Throws TallyError after the last.
  std::string post(const std::string& xml, std::optional<double> timeout = std::nullopt, int retries = 1);
  // The same with the HTTP status.
  GatewayReply post_reply(const std::string& xml, std::optional<double> timeout = std::nullopt, int retries = 1);

 private:
  Outcome<std::optional<std::string>> read_company_in_front(double timeout, int retries);
  MasterResult import_master(const std::string& master_body);

  std::string host_;
  int port_;
  std::string base_url_;
  double timeout_;
  std::string company_;
  const util::Clock* clock_;
};

}  // namespace ov::tally
