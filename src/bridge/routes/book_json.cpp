#include "bridge/routes/book_json.h"

#include "books/dates.h"

namespace ov::bridge {

Json book_voucher_json(const books::BookVoucher& v) {
  return Json{{"remoteId", v.remote_id}, {"date", v.date}, {"dateDisplay", books::display_date(v.date)},
              {"narration", v.narration}, {"amount", v.amount}, {"isDebit", v.is_debit}, {"ledger", v.ledger},
              {"voucherType", v.voucher_type}, {"bankLedger", v.bank_ledger}, {"accountHolder", v.account_holder}};
}

}  // namespace ov::bridge
