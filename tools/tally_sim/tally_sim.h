#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/json.h"

namespace ov::sim {

// What a request to the gateway asked for, as the simulator classified it.
enum class RequestKind {
  function,    // Export, TYPE Function ($$CurrentCompany)
  collection,  // Export, TYPE Collection with an inline TDL collection
  report,      // Export, TYPE Data (the Voucher Register)
  import,      // Import Data (masters or vouchers)
  other,       // anything else: a GET, an unparseable body, an unknown request
};

// "function", "collection", "report", "import", "other"; and back (unknown text -> other).
const char* kind_name(RequestKind kind);
RequestKind kind_from_name(const std::string& name);

struct LoggedRequest {
  RequestKind kind = RequestKind::other;
  std::string id;       // header ID (function, collection, report) or REPORTNAME of an import
  std::string company;  // the SVCURRENTCOMPANY the simulator applied, "" when none
  std::string method;   // "POST" or "GET"
  std::string body;     // the request body as received
  std::chrono::system_clock::time_point time;  // when the request had been read
};

enum class FaultKind {
  port_closed,        // stop listening: connections are refused until cleared
  no_answer,          // accept and read requests but answer none (a modal message on screen);
                      // held requests are served once the fault is cleared
  delay,              // answer every request after delay_ms
  crash_mid_batch,    // next voucher import: store the first keep_vouchers vouchers, then drop
                      // the connection without a reply (one shot)
  drop_bankers_date,  // voucher alterations answer "ALTERED 1" but store no bankers' date
  latin1_reply,       // replies in the Windows code page 1252 (ISO-8859-1's letters and more)
                      // instead of UTF-8, "?" for a character it cannot hold
  utf16_reply,        // replies in UTF-16LE with CRLF line ends, with a byte order mark unless !bom
  bad_char_refs,      // replies carry &#4;, &#xD800; and raw control characters in their texts
  http_500,           // every reply has HTTP status 500 and body (or the normal reply when empty)
  scripted_reply,     // the next request gets exactly status and body (one shot)
  alter_unchanged,    // voucher alterations answer "ALTERED 1" and change nothing
  alter_makes_copy,   // voucher alterations store a second voucher with the same remote id
  keep_bankers_date,  // an alteration whose bank allocation has no (or an empty) BANKERSDATE
                      // keeps the date already stored there
  slow_register,      // register reads answer after delay_ms plus per_day_ms per day of their range
  cut_after,          // serves `requests` more requests, then cuts every connection until cleared
  refuse,             // requests whose body contains `match` are refused in the way `shape` names
                      // (see refusal_reply); with carry_out an import is still carried out
  spoil_reply,        // requests whose body contains `match` are carried out, then their reply is
                      // spoiled as `shape` says: error_page, empty, cut, plain_text or drop
  bare_import_reply,  // import replies as a bare RESPONSE with CRLF line ends (TallyPrime 3.0 on)
  empty_primary_parent,  // primary groups (and ledgers under Primary) export <PARENT/>, as some
                         // TallyPrime releases write them, instead of "&#4; Primary"
};

// "port_closed", "no_answer", ... as spelled above; and back (throws std::invalid_argument).
const char* fault_name(FaultKind kind);
FaultKind fault_from_name(const std::string& name);

// One switchable fault. Several can be active together, at most one of each kind.
struct Fault {
  FaultKind kind = FaultKind::delay;
  int delay_ms = 0;       // delay
  int keep_vouchers = 0;  // crash_mid_batch
  int status = 500;       // http_500, scripted_reply
  std::string body;       // http_500, scripted_reply
  int per_day_ms = 0;     // slow_register
  int requests = 0;       // cut_after: requests still served
  std::string shape;      // refuse, spoil_reply
  std::string match;      // refuse, spoil_reply: "" matches every request
  bool carry_out = false;  // refuse: an import is carried out all the same
  bool bom = true;        // utf16_reply

  static Fault port_closed() { return of(FaultKind::port_closed); }
  static Fault no_answer() { return of(FaultKind::no_answer); }
  static Fault delay(int ms) {
    Fault f = of(FaultKind::delay);
    f.delay_ms = ms;
    return f;
  }
  static Fault crash_mid_batch(int keep) {
    Fault f = of(FaultKind::crash_mid_batch);
    f.keep_vouchers = keep;
    return f;
  }
  static Fault drop_bankers_date() { return of(FaultKind::drop_bankers_date); }
  static Fault latin1_reply() { return of(FaultKind::latin1_reply); }
  static Fault utf16_reply(bool bom = true) {
    Fault f = of(FaultKind::utf16_reply);
    f.bom = bom;
    return f;
  }
  static Fault bad_char_refs() { return of(FaultKind::bad_char_refs); }
  static Fault http_500(std::string body = "") {
    Fault f = of(FaultKind::http_500);
    f.body = std::move(body);
    return f;
  }
  static Fault scripted_reply(std::string body, int status = 200) {
    Fault f = of(FaultKind::scripted_reply);
    f.status = status;
    f.body = std::move(body);
    return f;
  }
  static Fault slow_register(int ms, int per_day_ms) {
    Fault f = of(FaultKind::slow_register);
    f.delay_ms = ms;
    f.per_day_ms = per_day_ms;
    return f;
  }
  static Fault cut_after(int requests) {
    Fault f = of(FaultKind::cut_after);
    f.requests = requests;
    return f;
  }
  static Fault refuse(std::string shape, std::string match = "", bool carry_out = false) {
    Fault f = of(FaultKind::refuse);
    f.shape = std::move(shape);
    f.match = std::move(match);
    f.carry_out = carry_out;
    return f;
  }
  static Fault spoil_reply(std::string shape, std::string match = "") {
    Fault f = of(FaultKind::spoil_reply);
    f.shape = std::move(shape);
    f.match = std::move(match);
    return f;
  }
  static Fault bare_import_reply() { return of(FaultKind::bare_import_reply); }
  static Fault empty_primary_parent() { return of(FaultKind::empty_primary_parent); }
  static Fault of(FaultKind kind) {
    Fault f;
    f.kind = kind;
    return f;
  }

  // JSON form used by the control API: {"kind": "delay", "delayMs": 100, ...}.
  Json to_json() const;
  static Fault from_json(const Json& j);  // throws std::invalid_argument on an unknown kind
};

// A fixture of one company, the one in front, whose books begin on `books_from` (its first
// financial year too) and whose current period is April 2024 to March 2025; `ledgers` and
// `vouchers` as a fixture writes them (see tools/tally_sim/README.md).
Json one_company_fixture(const std::string& name, Json ledgers, Json vouchers = Json::array(),
                         const std::string& books_from = "20240401");

// A stand-in for TallyPrime's XML-over-HTTP gateway, serving in-memory companies on a loopback
// port, one request at a time. Every method is thread-safe; the object is not copyable.
class TallySimulator {
 public:
  TallySimulator();
  ~TallySimulator();  // stops the servers
  TallySimulator(const TallySimulator&) = delete;
  TallySimulator& operator=(const TallySimulator&) = delete;

  // Starts the gateway on 127.0.0.1:gateway_port (0 picks a free port) and, unless
  // control_port is -1, the JSON control API on control_port (0 picks a free port).
  // Throws std::runtime_error when a port cannot be bound.
  void start(int gateway_port = 0, int control_port = -1);
  // Stops both servers; requests held by a fault are dropped. Safe to call twice.
  void stop();

  int port() const;          // the bound gateway port, 0 before start
  int control_port() const;  // the bound control port, 0 when none
  std::string base_url() const;          // "http://127.0.0.1:<port>"
  std::string control_base_url() const;  // "http://127.0.0.1:<control port>"

  // Replaces every company by those of a fixture (see tools/tally_sim/README.md for the shape).
  // Throws std::runtime_error on a file that cannot be read or a malformed fixture.
  void load_fixture_file(const std::string& path);
  void load_fixture(const Json& fixture);
  // tools/tally_sim/fixtures/<name>.json in the source tree ("trading", "empty").
  static std::string fixture_path(const std::string& name);

  // The company in front of TallyPrime; "" leaves no company in front. The name (any case) must
  // be a loaded company's, else std::out_of_range. Every method naming a company throws
  // std::out_of_range when there is no such company, and std::invalid_argument on a bad date.
  void set_current_company(const std::string& name);
  std::string current_company() const;
  // Loads or unloads a company; an unloaded company is invisible to the gateway. Unloading the
  // company in front brings the first other loaded company to the front (or none).
  void set_company_loaded(const std::string& name, bool loaded);
  // The company's current period (what the Day Book shows), dates YYYYMMDD.
  void set_period(const std::string& company, const std::string& from_yyyymmdd, const std::string& to_yyyymmdd);
  // Educational mode accepts vouchers dated only on the 1st, 2nd and 31st of a month.
  void set_educational_mode(bool on);

  // Faults, switchable at any moment. set_fault replaces an active fault of the same kind.
  void set_fault(const Fault& fault);
  void clear_fault(FaultKind kind);
  void clear_faults();
  std::vector<Fault> faults() const;

  // A summary: {"gatewayPort", "controlPort", "current", "educational", "companies": [{"name",
  // "loaded", "booksFrom", "period": {"from", "to"}, "vouchers"}], "faults": [...], "requests"}.
  Json status() const;

  // Every field of the named company: {"name", "guid", "loaded", "booksFrom", "startingFrom",
  // "period", "groups", "ledgers", "voucherTypes" (each {"name", "parent", "predefined", "reservedName", "guid",
  // "masterId", "alterId", "fields"}), "vouchers"}, vouchers in order of entry, each {"guid",
  // "masterId", "alterId", "remoteId" (as exported: a native voucher's is its GUID), "native",
  // "date", "voucherType", "voucherNumber", "narration", "partyLedger", "ledgerEntries": [{"ledger",
  // "isDeemedPositive", "amount" (signed number), "bankAllocations": [{"date", "instrumentDate",
  // "name", "transactionType", "paymentFavouring", "instrumentNumber", "status", "paymentMode",
  // "bankersDate", "bankPartyName", "amount"}]}], "fields" (every simple child), "xml"}.
  Json books(const std::string& company) const;
  // Shortcut: the vouchers of books(company) whose remote id is remote_id (usually 0 or 1).
  Json vouchers_with_remote_id(const std::string& company, const std::string& remote_id) const;

  // Changes a voucher as a user would in TallyPrime itself, now or (after_next_read) right
  // after the next Voucher Register reply is written. `changes`: {"narration", "date", "amount"
  // (every line keeps its sign with this size), "ledger": {"from", "to"} (that line's ledger),
  // "bankersDate": {"bank", "date"}}. The voucher is the one the importer indexes under
  // remote_id; std::out_of_range when there is none.
  void edit_voucher(const std::string& company, const std::string& remote_id, const Json& changes,
                    bool after_next_read = false);

  // The log of requests received, oldest first.
  std::vector<LoggedRequest> requests() const;
  int count_requests(RequestKind kind) const;
  int count_requests(RequestKind kind, const std::string& id) const;
  void clear_requests();
  // Back to the state of the last loaded fixture: books, current company, no faults, empty log.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::sim
