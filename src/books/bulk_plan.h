#pragma once

#include <string>
#include <vector>

#include "books/book_vouchers.h"

namespace ov::books {

// The fields a bulk edit can change, as the connector recorded them.
struct EditableFields {
  std::string date;  // YYYYMMDD
  std::string narration;
  std::string ledger;
  std::string voucher_type;
  bool operator==(const EditableFields&) const = default;
};

// One chosen voucher under a bulk edit: what it holds, what it would hold, and, when that is
// no change, why.
struct PlannedEdit {
  BookVoucher voucher;
  EditableFields before;
  EditableFields after;
  bool changes = false;
  std::string reason;  // why it stays as it is, when it does
};

// What `edit` would do to each of `chosen`, in order, worked out from the connector's records
// (TallyPrime is read when the edit is made). A voucher whose particulars do not hold the text
// to find, and which the edit changes in no other way, stays; so does one that already holds
// every value asked for. Ledger and voucher-type names compare ignoring letter case, as
// TallyPrime's do.
std::vector<PlannedEdit> plan_bulk_edit(const std::vector<BookVoucher>& chosen, const VoucherBulkEdit& edit);

}  // namespace ov::books
