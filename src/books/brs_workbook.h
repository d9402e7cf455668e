#pragma once

#include <filesystem>
#include <string>

#include "books/brs.h"
#include "service/export_file.h"

namespace ov::books {

// The section headings of a Bank Reconciliation Statement, as the window and the workbook
// show them.
inline constexpr const char* BRS_ISSUED_TITLE = "Cheques issued but not presented";
inline constexpr const char* BRS_DEPOSITED_TITLE = "Cheques deposited but not cleared";
inline constexpr const char* BRS_BANK_DEBITS_TITLE = "Debited by the bank, not in the books";
inline constexpr const char* BRS_BANK_CREDITS_TITLE = "Credited by the bank, not in the books";

// The statement as a workbook in `folder` (service::export_workbook: a name nobody has, written
// whole or not at all): the sheet "Reconciliation", one line per balance, entry and total with
// amounts grouped the Indian way, and "About" with the bank, the date and `exported_at` (local
// "DD-MM-YYYY HH:MM"). `file_name` "" makes one from the bank and `stamp`.
service::ExportOutcome export_brs(const Brs& brs, const std::filesystem::path& folder, const std::string& file_name,
                                  const std::string& exported_at, const std::string& stamp);

}  // namespace ov::books
