#include "service/book_exports.h"

#include "service/workbook.h"

namespace ov::service {
namespace {

// Withdrawal and deposit, the way a bank statement shows an amount: in one of two columns.
void write_amount(TableSheet& sheet, size_t withdrawal_column, double amount, bool is_debit) {
  sheet.number(is_debit ? withdrawal_column : withdrawal_column + 1, amount);
}

std::vector<WorkbookField> about(const ExportContext& c, const std::vector<WorkbookField>& more) {
  std::vector<WorkbookField> out;
  if (!c.company.empty()) out.push_back({"Company", c.company});
  if (!c.bank_ledger.empty()) out.push_back({"Bank Ledger", c.bank_ledger});
  out.insert(out.end(), more.begin(), more.end());
  out.push_back({"Exported", c.exported_at});
  return out;
}

// "ordovan_<what>_<company>_<stamp>.xlsx", as statements are named after their bank.
std::string made_up_name(const std::string& what, const ExportContext& c) {
  return safe_filename(what + (c.company.empty() ? "" : " " + c.company), c.stamp);
}

// A data sheet's name, its table's name and its columns.
struct TableLayout {
  std::string sheet;
  std::string table;
  std::vector<WorkbookColumn> columns;
};

const TableLayout REVIEWED_ROWS{"Reviewed Rows",
                                "ReviewedRows",
                                {{"Sr No", ColumnKind::number},
                                 {"Date", ColumnKind::date},
                                 {"Narration", ColumnKind::text},
                                 {"Withdrawal", ColumnKind::money},
                                 {"Deposit", ColumnKind::money},
                                 {"Ledger", ColumnKind::text},
                                 {"Voucher Type", ColumnKind::text},
                                 {"Status", ColumnKind::text}}};

const TableLayout SENT_VOUCHERS{"Sent Vouchers",
                                "SentVouchers",
                                {{"Imported", ColumnKind::date_time},
                                 {"Date", ColumnKind::date},
                                 {"Particulars", ColumnKind::text},
                                 {"Withdrawal", ColumnKind::money},
                                 {"Deposit", ColumnKind::money},
                                 {"Ledger", ColumnKind::text},
                                 {"Voucher Type", ColumnKind::text},
                                 {"Bank", ColumnKind::text},
                                 {"Remote ID", ColumnKind::text}}};

// A workbook of one data sheet, a line per item written by `write_row` into the row begun for
// it, and the About sheet with `more` among the context's fields; nothing when there are no items.
template <typename Item, typename WriteRow>
ExportOutcome export_table(const std::vector<Item>& items, const std::string& what, const TableLayout& layout,
                           const std::vector<WorkbookField>& more, const ExportContext& context,
                           const std::filesystem::path& folder, WriteRow write_row) {
  if (items.empty()) return nothing_exported();
  return export_workbook({folder, context.file_name, made_up_name(what, context)}, items.size(), [&](Workbook& book) {
    TableSheet& sheet = book.add_table_sheet(layout.sheet, layout.table, layout.columns);
    for (const Item& item : items) {
      sheet.add_row();
      write_row(sheet, item);
    }
    book.add_fields_sheet("About", about(context, more));
  });
}

}  // namespace

ExportOutcome export_reviewed_rows(const std::vector<ReviewedRow>& rows, const ExportContext& context,
                                   const std::filesystem::path& folder) {
  const std::vector<WorkbookField> more = {{"Rows", static_cast<double>(rows.size())}};
  return export_table(rows, "reviewed", REVIEWED_ROWS, more, context, folder, [](TableSheet& sheet, const ReviewedRow& r) {
    sheet.number(0, r.sr_no);
    if (r.tally_date.empty())
      sheet.text(1, r.date_text);
    else
      sheet.tally_date(1, r.tally_date);
    sheet.text(2, r.narration);
    if (r.has_direction) write_amount(sheet, 3, r.amount, r.is_debit);
    sheet.text(5, r.ledger);
    sheet.text(6, r.voucher_type);
    sheet.text(7, r.status);
  });
}

ExportOutcome export_sent_vouchers(const std::vector<app::VoucherRecord>& vouchers, const std::string& chosen_by,
                                   const ExportContext& context, const std::filesystem::path& folder) {
  const std::vector<WorkbookField> more = {{"Vouchers", chosen_by}, {"Count", static_cast<double>(vouchers.size())}};
  return export_table(vouchers, "sent", SENT_VOUCHERS, more, context, folder,
                      [](TableSheet& sheet, const app::VoucherRecord& v) {
                        sheet.local_time(0, v.imported_at);
                        sheet.tally_date(1, v.date);
                        sheet.text(2, v.narration);
                        write_amount(sheet, 3, v.amount, v.is_debit);
                        sheet.text(5, v.ledger);
                        sheet.text(6, v.voucher_type);
                        sheet.text(7, v.bank_ledger);
                        sheet.text(8, v.remote_id);
                      });
}

}  // namespace ov::service
