#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/records.h"
#include "service/export_file.h"

namespace ov::service {

// One row of the review grid as the user left it.
struct ReviewedRow {
  int sr_no = 0;
  std::string tally_date;  // YYYYMMDD, "" when the row's date did not read
  std::string date_text;   // the statement's own date text
  std::string narration;
  double amount = 0.0;
  bool is_debit = false;
  bool has_direction = true;  // false: neither a withdrawal nor a deposit could be told
  std::string ledger;
  std::string voucher_type;
  std::string status;  // what the grid says of it: "To send", "Already in Tally", …
};

// What an export is of: the company and bank ledger it concerns, the time, the file name the
// user asked for ("" for a made-up one) and the local "YYYY-MM-DD_HHMMSS" for that.
struct ExportContext {
  std::string company;
  std::string bank_ledger;
  std::string exported_at;  // local "DD-MM-YYYY HH:MM"
  std::string stamp;
  std::string file_name;
};

// The reviewed rows in a workbook: "Reviewed Rows" (Sr No, Date, Narration, Withdrawal and
// Deposit in ₹, Ledger, Voucher Type, Status) and "About" (company, bank ledger, rows,
// exported). Written into `folder` as export_workbook does; nothing to export without rows.
ExportOutcome export_reviewed_rows(const std::vector<ReviewedRow>& rows, const ExportContext& context,
                                   const std::filesystem::path& folder);

// Vouchers the connector sent, in a workbook: "Sent Vouchers" (Imported, Date, Particulars,
// Withdrawal and Deposit in ₹, Ledger, Voucher Type, Bank, Remote ID) and "About" with what
// they were chosen by (`chosen_by`: an import or a period, in words).
ExportOutcome export_sent_vouchers(const std::vector<app::VoucherRecord>& vouchers, const std::string& chosen_by,
                                   const ExportContext& context, const std::filesystem::path& folder);

}  // namespace ov::service
