#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tally/outcome.h"
#include "util/json.h"

namespace ov::tally {

// What the exports read from TallyPrime. Their JSON forms (to_json) travel unchanged to the
// window, so the member names of the JSON are part of the bridge's API.

struct CompanyEntry {
  std::string name;
  std::string from;  // StartingFrom as TallyPrime sends it, YYYYMMDD
};

struct CompanyInfo {
  std::string name;
  std::string books_from;
  std::string starting_from;
};

struct LedgerEntry {
  std::string name;
  std::string parent;            // the ledger's group
  double opening_balance = 0.0;  // TallyPrime's sign: negative a debit (money in a bank)
};

struct VoucherTypeEntry {
  std::string name;
  std::string parent;         // the base type it belongs to (a predefined type: its own name)
  std::string reserved_name;  // a predefined type's name as TallyPrime reserves it ("Payment",
                              // also when the company renamed it); "" for the company's own types
};

struct DaybookEntry {
  std::string date;  // YYYYMMDD
  std::string narration;
  double amount = 0.0;  // non-negative, not rounded: the largest amount the voucher shows
  // Every other amount its lines show, non-negative: a payment less TDS moves less through the
  // bank than its largest line, and the statement shows the bank's.
  std::vector<double> line_amounts{};
};

// Remote id -> number of vouchers carrying it.
using RemoteIdCounts = std::unordered_map<std::string, int>;

// Group name -> its parent group's name.
using GroupParents = std::unordered_map<std::string, std::string>;

// TallyPrime's answer to an import.
struct ImportResult {
  int created = 0;
  int altered = 0;
  int deleted = 0;
  int combined = 0;
  int ignored = 0;
  int errors = 0;
  int exceptions = 0;
  long long last_voucher_id = 0;
  std::vector<std::string> line_errors;
  std::string raw;  // first 4000 characters of the decoded, sanitized reply
  // answer: the counts above are TallyPrime's; refused: it refused the request as a whole;
  // unreadable: the reply could not be read, so nothing is known of what it did.
  ReplyKind reply = ReplyKind::answer;
  std::string reason;  // refused: TallyPrime's words ("" when none); unreadable: what was wrong
};

// TallyPrime's answer to a master write.
struct MasterResult {
  int created = 0;
  int altered = 0;
  int errors = 0;
  int exceptions = 0;
  std::vector<std::string> line_errors;
  ReplyKind reply = ReplyKind::answer;  // as for ImportResult
  std::string reason;
};

// True when TallyPrime answered the master write with `asked` objects created or altered and
// nothing refused: no errors, no exceptions, no line error (an empty <LINEERROR/> counts).
bool master_write_succeeded(const MasterResult& result, int asked);

// JSON forms with the members in the order above (ordered_json keeps it).
OV_DEFINE_JSON(CompanyEntry, name, from)
OV_DEFINE_JSON(LedgerEntry, name, parent)
OV_DEFINE_JSON(VoucherTypeEntry, name, parent)
OV_DEFINE_JSON(DaybookEntry, date, narration, amount)

// The forms whose JSON names differ from the members'.
inline void to_json(Json& j, const CompanyInfo& c) {
  j = Json{{"name", c.name}, {"booksFrom", c.books_from}, {"startingFrom", c.starting_from}};
}
inline void to_json(Json& j, const ImportResult& r) {
  j = Json{{"created", r.created},   {"altered", r.altered},       {"deleted", r.deleted},
           {"combined", r.combined}, {"ignored", r.ignored},       {"errors", r.errors},
           {"exceptions", r.exceptions}, {"lastVoucherId", r.last_voucher_id}, {"lineErrors", r.line_errors},
           {"raw", r.raw}};
}
inline void to_json(Json& j, const MasterResult& r) {
  j = Json{{"created", r.created}, {"altered", r.altered}, {"errors", r.errors}, {"lineErrors", r.line_errors}};
}

}  // namespace ov::tally
