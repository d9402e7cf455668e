// The Bank Reconciliation Statement's workbook, read back with openpyxl as a spreadsheet
// program would read it.
#include <gtest/gtest.h>

#include "books/brs_workbook.h"
#include "platform/system.h"
#include "service/workbook.h"
#include "service/workbook_reading.h"
#include "tools/portable/temp_folder.h"

namespace ov::books {
namespace {

TEST(BrsWorkbook, EveryBalanceEntryAndTotalWithIndianGroupedAmounts) {
  if (platform::is_windows()) GTEST_SKIP() << "workbooks are read back with the build machine's python3-openpyxl";
  Brs brs;
  brs.bank = "HDFC Bank";
  brs.as_of = "20240731";
  brs.books_balance = 106440;
  brs.issued_not_presented = {{{"20240715", "Cheque to Bansal", "500303", "Payment 5", 12000}}, 12000};
  brs.bank_debits = {{{"20240731", "CHQ BOOK ISSUE CHARGES", "", "", 118}}, 118};
  brs.bank_balance = 118322;
  brs.statement_balance = 118422;
  brs.difference = 100;
  portable::TempFolder folder("ov-brs-");
  const service::ExportOutcome out = export_brs(brs, folder.path(), "", "31-07-2024 18:00", "2024-07-31_180000");
  ASSERT_EQ(out.kind, service::ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "ordovan_HDFC_Bank_BRS_2024-07-31_180000.xlsx");
  const Json book = service::testing::read_workbook(out.path);
  const Json& rows = book["sheets"][0]["rows"];
  std::vector<std::pair<std::string, double>> lines;
  for (size_t r = 1; r < rows.size(); ++r) lines.emplace_back(rows[r][0]["value"], rows[r][5]["value"]);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, double>>{
                       {"Balance as per books", 106440},
                       {"Cheques issued but not presented", 12000},
                       {"Add: Cheques issued but not presented", 12000},
                       {"Less: Cheques deposited but not cleared", 0},
                       {"Debited by the bank, not in the books", 118},
                       {"Less: Debited by the bank, not in the books", 118},
                       {"Add: Credited by the bank, not in the books", 0},
                       {"Balance as per bank", 118322},
                       {"Balance on the statement", 118422},
                       {"Difference", 100}}));
  EXPECT_EQ(rows[1][5]["format"], service::MONEY_FMT);
  EXPECT_EQ(rows[2][1]["value"], "2024-07-15") << "a real date";
}

}  // namespace
}  // namespace ov::books
