// The exports of what the user works with, read back with openpyxl as a spreadsheet program
// would: the reviewed rows of a statement and the vouchers the connector sent.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/system.h"
#include "service/book_exports.h"
#include "service/workbook.h"
#include "service/workbook_reading.h"
#include "tools/portable/temp_folder.h"

namespace ov::service {
namespace {

namespace fs = std::filesystem;
using testing::cell;
using testing::read_workbook;

class BookExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::is_windows()) GTEST_SKIP() << "workbooks are read back with the build machine's python3-openpyxl";
    context_.company = "Sharma & Sons Traders";
    context_.bank_ledger = "HDFC Bank";
    context_.exported_at = "21-12-2026 09:05";
    context_.stamp = "2026-12-21_090501";
  }

  static std::vector<Json> headings(const Json& sheet) {
    std::vector<Json> out;
    for (const Json& c : sheet["rows"][0]) out.push_back(c["value"]);
    return out;
  }

  portable::TempFolder folder_{"ov-book-export-"};
  ExportContext context_;
};

TEST_F(BookExportsTest, ReviewedRowsWithTheirLedgersTypesAndStatuses) {
  const std::vector<ReviewedRow> rows = {
      {1, "20240701", "01/07/24", "NEFT DR-SBIN0002310-ANIL YADAV-SALARY", 18000, true, true, "Salary", "Payment", "To send"},
      {2, "20240702", "02/07/24", "NEFT CR-ICIC0000219-GUPTA", 1284315.4, false, true, "Gupta Enterprises", "Receipt",
       "Already in Tally"},
      {3, "", "31/02/24", "=SUM(A1:A2)", 0, false, false, "", "", "Invalid: the date does not read"},
  };
  ExportOutcome out = export_reviewed_rows(rows, context_, folder_.path());
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "ordovan_reviewed_Sharma_Sons_Traders_2026-12-21_090501.xlsx");
  EXPECT_EQ(out.rows, 3u);
  const Json book = read_workbook(out.path);
  const Json& s = book["sheets"][0];
  EXPECT_EQ(s["name"], "Reviewed Rows");
  EXPECT_EQ(headings(s), (std::vector<Json>{"Sr No", "Date", "Narration", "Withdrawal (\u20B9)", "Deposit (\u20B9)",
                                             "Ledger", "Voucher Type", "Status"}));
  EXPECT_EQ(cell(s, 2, 0)["value"], 1);
  EXPECT_EQ(cell(s, 2, 1)["type"], "d");
  EXPECT_EQ(cell(s, 2, 1)["value"], "2024-07-01");
  EXPECT_EQ(cell(s, 2, 1)["format"], DATE_FMT);
  EXPECT_EQ(cell(s, 2, 3)["value"], 18000);
  EXPECT_EQ(cell(s, 2, 3)["format"], MONEY_FMT);
  EXPECT_EQ(cell(s, 2, 4)["value"], nullptr) << "a withdrawal leaves the deposit empty";
  EXPECT_EQ(cell(s, 3, 4)["value"], 1284315.4);
  EXPECT_EQ(cell(s, 3, 4)["format"], MONEY_FMT);
  EXPECT_EQ(cell(s, 3, 7)["value"], "Already in Tally");
  EXPECT_EQ(cell(s, 4, 1)["value"], "31/02/24") << "a date that did not read stays as the statement wrote it";
  EXPECT_EQ(cell(s, 4, 2)["type"], "s") << "never a formula";
  EXPECT_EQ(cell(s, 4, 3)["value"], nullptr);
  EXPECT_EQ(cell(s, 4, 4)["value"], nullptr);
  EXPECT_EQ(s["freeze"], "A2");
  EXPECT_EQ(s["tables"][0]["autofilter"], "A1:H4");
  const Json& about = book["sheets"][1];
  EXPECT_EQ(about["name"], "About");
  EXPECT_EQ(cell(about, 2, 1)["value"], "Sharma & Sons Traders");
  EXPECT_EQ(cell(about, 4, 0)["value"], "Rows");
  EXPECT_EQ(cell(about, 4, 1)["value"], 3);

  EXPECT_EQ(export_reviewed_rows({}, context_, folder_.path()).kind, ExportOutcome::Kind::nothing_to_export);
  EXPECT_EQ(export_sent_vouchers({}, "all", context_, folder_.path()).kind, ExportOutcome::Kind::nothing_to_export);
}

TEST_F(BookExportsTest, SentVouchersWithTheTimeOfTheirImport) {
  app::VoucherRecord deposit;
  deposit.remote_id = "OVC-20240701093000-ab12-2";
  deposit.date = "20240702";
  deposit.narration = "UPI/CR/GUPTA";
  deposit.amount = 41800;
  deposit.is_debit = false;
  deposit.ledger = "Gupta Enterprises";
  deposit.voucher_type = "Receipt";
  deposit.bank_ledger = "HDFC Bank";
  deposit.imported_at = "01-07-2024 09:30";
  app::VoucherRecord withdrawal = deposit;
  withdrawal.remote_id = "OVC-20240701093000-ab12-3";
  withdrawal.is_debit = true;
  withdrawal.amount = 12500000;
  withdrawal.imported_at = "not a time";
  context_.file_name = "July sent";
  ExportOutcome out = export_sent_vouchers({deposit, withdrawal}, "The import of 01-07-2024 09:30", context_, folder_.path());
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "July sent.xlsx");
  const Json book = read_workbook(out.path);
  const Json& s = book["sheets"][0];
  EXPECT_EQ(s["name"], "Sent Vouchers");
  EXPECT_EQ(headings(s), (std::vector<Json>{"Imported", "Date", "Particulars", "Withdrawal (\u20B9)", "Deposit (\u20B9)",
                                             "Ledger", "Voucher Type", "Bank", "Remote ID"}));
  EXPECT_EQ(cell(s, 2, 0)["type"], "d");
  EXPECT_EQ(cell(s, 2, 0)["format"], DATE_TIME_FMT);
  EXPECT_EQ(cell(s, 2, 0)["value"], "2024-07-01 09:30");
  EXPECT_EQ(cell(s, 3, 0)["value"], "not a time");
  EXPECT_EQ(cell(s, 2, 1)["value"], "2024-07-02");
  EXPECT_EQ(cell(s, 2, 3)["value"], nullptr);
  EXPECT_EQ(cell(s, 2, 4)["value"], 41800);
  EXPECT_EQ(cell(s, 3, 3)["value"], 12500000);
  EXPECT_EQ(cell(s, 3, 3)["format"], MONEY_FMT);
  EXPECT_EQ(cell(s, 3, 8)["value"], "OVC-20240701093000-ab12-3");
  EXPECT_EQ(s["tables"][0]["autofilter"], "A1:I3");
  EXPECT_EQ(s["freeze"], "A2");
  const Json& about = book["sheets"][1];
  EXPECT_EQ(cell(about, 4, 1)["value"], "The import of 01-07-2024 09:30");
  EXPECT_EQ(cell(about, 5, 1)["value"], 2);
}

}  // namespace
}  // namespace ov::service
