#include "books/brs_workbook.h"

#include "books/dates.h"
#include "service/workbook.h"

namespace ov::books {
namespace {

using service::ColumnKind;

enum Column : size_t { kWhat, kDate, kParticulars, kReference, kVoucher, kAmount };

void line(service::TableSheet& sheet, const std::string& what, double amount) {
  sheet.add_row();
  sheet.text(kWhat, what);
  sheet.number(kAmount, amount);
}

// The section's entries, then its total; "Add: " or "Less: " says which way it moves the balance.
void section(service::TableSheet& sheet, const char* sign, const char* title, const BrsSection& s) {
  for (const BrsEntry& e : s.entries) {
    sheet.add_row();
    sheet.text(kWhat, title);
    sheet.tally_date(kDate, e.date);
    sheet.text(kParticulars, e.narration);
    sheet.text(kReference, e.reference);
    sheet.text(kVoucher, e.voucher);
    sheet.number(kAmount, e.amount);
  }
  line(sheet, std::string(sign) + title, s.total);
}

void write_brs(service::Workbook& book, const Brs& brs, const std::string& exported_at) {
  service::TableSheet& sheet = book.add_table_sheet(
      "Reconciliation", "Reconciliation",
      {{"Line", ColumnKind::text}, {"Date", ColumnKind::date}, {"Particulars", ColumnKind::text},
       {"Reference", ColumnKind::text}, {"Voucher", ColumnKind::text}, {"Amount", ColumnKind::money}});
  line(sheet, "Balance as per books", brs.books_balance);
  section(sheet, "Add: ", BRS_ISSUED_TITLE, brs.issued_not_presented);
  section(sheet, "Less: ", BRS_DEPOSITED_TITLE, brs.deposited_not_cleared);
  section(sheet, "Less: ", BRS_BANK_DEBITS_TITLE, brs.bank_debits);
  section(sheet, "Add: ", BRS_BANK_CREDITS_TITLE, brs.bank_credits);
  line(sheet, "Balance as per bank", brs.bank_balance);
  if (brs.statement_balance) line(sheet, "Balance on the statement", *brs.statement_balance);
  if (brs.difference) line(sheet, "Difference", *brs.difference);
  book.add_fields_sheet("About", {{"Bank", brs.bank},
                                  {"As of", display_date(brs.as_of)},
                                  {"Agrees with the statement", brs.statement_balance ? (brs.balanced() ? "Yes" : "No") : "No statement"},
                                  {"Exported at", exported_at}});
}

}  // namespace

service::ExportOutcome export_brs(const Brs& brs, const std::filesystem::path& folder, const std::string& file_name,
                                  const std::string& exported_at, const std::string& stamp) {
  const size_t rows = brs.issued_not_presented.entries.size() + brs.deposited_not_cleared.entries.size() +
                      brs.bank_debits.entries.size() + brs.bank_credits.entries.size();
  return service::export_workbook({folder, file_name, service::safe_filename(brs.bank + " BRS", stamp)}, rows,
                                  [&](service::Workbook& book) { write_brs(book, brs, exported_at); });
}

}  // namespace ov::books
