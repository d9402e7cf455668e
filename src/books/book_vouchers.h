#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/records.h"
#include "books/voucher_changes.h"
#include "util/json.h"

namespace ov::tally {
class TallyClient;
}

namespace ov::books {

// A voucher record of the connector's book (what it sent), read from the state file's JSON.
struct BookVoucher {
  std::string remote_id;
  std::string date;
  std::string narration;
  double amount = 0.0;
  bool is_debit = false;
  std::string ledger;
  std::string voucher_type;
  std::string bank_ledger;
  std::string account_holder;
  // Of the statement row it came from: kept in the record once an edit changed its date or
  // narration, else worked out from them.
  std::string fingerprint;
};

BookVoucher book_voucher(const app::VoucherRecord& record);
// What TallyPrime must still show of it for the connector to touch it.
RecordedShape recorded_shape(const BookVoucher& voucher);

// The "OVC-" + fourteen-digit stamp shared by every remote id of one import; "" for an id of
// another shape.
std::string import_stamp(std::string_view remote_id);

// The new values for every chosen voucher; absent members are left as TallyPrime holds them.
struct VoucherBulkEdit {
  std::optional<std::string> ledger;
  std::optional<std::string> narration;
  std::optional<std::string> voucher_type;
  std::optional<std::string> date;  // YYYYMMDD, a calendar date
  std::optional<std::string> find_text;
  std::string replace_text;
};

struct VoucherResult {
  std::string remote_id;
  bool ok = false;
  std::string error;
};

struct VoucherBulkRun {
  std::vector<VoucherResult> results;   // one per chosen voucher, in order
  std::map<std::string, app::VoucherPatch> patches;  // remote id -> record fields, for verified vouchers only
  int altered = 0;
  int copies_left = 0;
  int errors = 0;
  std::vector<std::string> line_errors;
  std::optional<std::string> gateway_error;
};

// Alters each chosen voucher as TallyPrime holds it (read by remote id, only the edited fields
// changed, posted whole, read back), so a bankers' date or anything else set in TallyPrime
// stays. A voucher whose date, amount or ledgers no longer match its record is left alone.
VoucherBulkRun edit_book_vouchers(tally::TallyClient& client, const std::vector<BookVoucher>& chosen,
                                  const VoucherBulkEdit& edit);

// Voucher records naming a renamed ledger (as its ledger or bank ledger, in any letter case),
// with the patch that carries the new name: remote id -> fields.
std::map<std::string, app::VoucherPatch> rename_patches(const std::vector<app::VoucherRecord>& records,
                                           const std::map<std::string, std::string>& renamed);

struct UndoneVoucher {
  BookVoucher voucher;
  bool gone = false;  // no longer in TallyPrime (deleted now, or before)
  std::string error;  // why it was left, when not gone
};

struct UndoRun {
  std::vector<UndoneVoucher> vouchers;  // one per record, in order
  std::optional<std::string> gateway_error;
};

// Deletes an import's vouchers from TallyPrime by remote id and reads the books back. A
// voucher changed in TallyPrime since (date, amount or ledgers) is left and says so; one that
// is nowhere in the books any more counts as gone. `dry_run` deletes nothing and marks what
// would go as gone.
UndoRun undo_import(tally::TallyClient& client, const std::vector<BookVoucher>& records, bool dry_run);

}  // namespace ov::books
