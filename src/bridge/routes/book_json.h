#pragma once

#include "books/book_vouchers.h"
#include "util/json.h"

namespace ov::bridge {

// A voucher of the connector's book as the window reads it: remoteId, date, dateDisplay,
// narration, amount, isDebit, ledger, voucherType, bankLedger, accountHolder.
Json book_voucher_json(const books::BookVoucher& voucher);

}  // namespace ov::bridge
