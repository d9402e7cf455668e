// The Excel export written into a temporary folder and read back with openpyxl, as the user's
// spreadsheet program would read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/system.h"
#include "service/export_file.h"
#include "service/statement_workbook.h"
#include "service/workbook.h"
#include "service/workbook_reading.h"
#include "tools/portable/temp_folder.h"
#include "util/utf8.h"

namespace ov::service {
namespace {

namespace fs = std::filesystem;
using testing::cell;
using testing::read_workbook;

class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::is_windows()) GTEST_SKIP() << "workbooks are read back with the build machine's python3-openpyxl";
  }

  ExportOutcome save(const Json& smart, std::string name = "out", const Json& raw = nullptr,
                     const Json& metadata = Json::object()) {
    return export_statement({smart, raw, metadata, std::move(name)}, dir_, "21-12-2026 09:05", "2026-12-21_090501");
  }

  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  portable::TempFolder folder_{"ov-export-"};
  fs::path dir_ = folder_.path();
};

// openpyxl reports a width with the library's padding of the column (10 -> 10.7109375).
int width(const Json& sheet, const char* letter) {
  return sheet["widths"].contains(letter) ? static_cast<int>(std::floor(sheet["widths"][letter].get<double>())) : -1;
}

TEST_F(WorkbookTest, AStatementSheetWithItsFormatsWidthsPaneAndTable) {
  const std::string long_header(80, 'H');
  Json smart{{"headers", {"Txn Date", "Narration", "Cheque No", "Debit Amount", "Closing Balance", long_header, "Ref"}},
             {"rows",
              {{"05 Jan 2024", "=HYPERLINK(\"http://x.example\",\"pay\")", 1234567890123456LL, "1,200.50", "12,345.67 Cr",
                "a", "r1"},
               {"31/02/2024", "+1+1", "000123", "", "-", "b", "r2"},
               {"01/01/1899", "@SUM(A1)", 42, "1234567890123456", Json(std::numeric_limits<double>::infinity()), "c"},
               {"2024-03-01", std::string(40000, 'x'), nullptr, "1e999", 5, "d", "r4", "beyond the headers"}}}};
  ExportOutcome out = save(smart, "March");
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "March.xlsx");
  EXPECT_EQ(out.rows, 4u);
  const Json book = read_workbook(out.path);
  ASSERT_EQ(book["sheets"].size(), 2u);
  const Json& s = book["sheets"][0];
  EXPECT_EQ(s["name"], "Smart Data");

  const Json& header = cell(s, 1, 0);
  EXPECT_EQ(header["value"], "Txn Date");
  EXPECT_EQ(header["fill"], "FF2563EB");
  EXPECT_TRUE(header["bold"]);
  EXPECT_EQ(header["fontColour"], "FFFFFFFF");
  EXPECT_EQ(header["fontSize"], 11);
  EXPECT_EQ(header["hAlign"], "center");
  EXPECT_EQ(header["vAlign"], "center");
  EXPECT_TRUE(header["wrap"]);
  EXPECT_EQ(cell(s, 1, 5)["value"], long_header) << "the table keeps the header as written";

  // Dates: a real date shown DD-MM-YYYY; impossible or pre-1900 dates stay text.
  EXPECT_EQ(cell(s, 2, 0)["value"], "2024-01-05");
  EXPECT_EQ(cell(s, 2, 0)["type"], "d");
  EXPECT_EQ(cell(s, 2, 0)["format"], "DD-MM-YYYY");
  EXPECT_EQ(cell(s, 3, 0)["value"], "31/02/2024");
  EXPECT_EQ(cell(s, 3, 0)["format"], "DD-MM-YYYY");
  EXPECT_EQ(cell(s, 4, 0)["value"], "01/01/1899");
  EXPECT_EQ(cell(s, 4, 0)["type"], "s");

  // Texts are never formulas.
  for (size_t row : {2, 3, 4}) EXPECT_EQ(cell(s, row, 1)["type"], "s") << row;
  EXPECT_EQ(cell(s, 2, 1)["value"], "=HYPERLINK(\"http://x.example\",\"pay\")");
  EXPECT_EQ(cell(s, 5, 1)["value"].get<std::string>().size(), 32767u);

  // Long whole numbers stay exact as text; short ones are numbers.
  EXPECT_EQ(cell(s, 2, 2)["value"], "1234567890123456");
  EXPECT_EQ(cell(s, 3, 2)["value"], "000123");
  EXPECT_EQ(cell(s, 4, 2)["value"], 42);
  EXPECT_EQ(cell(s, 4, 3)["value"], "1234567890123456");

  // Money: numbers with the money format; blank stays empty; unreadable stays as text.
  EXPECT_EQ(cell(s, 2, 3)["value"], 1200.5);
  EXPECT_EQ(cell(s, 2, 4)["value"], 12345.67);
  EXPECT_EQ(cell(s, 2, 4)["format"], MONEY_FMT);
  EXPECT_EQ(cell(s, 3, 3)["value"], nullptr);
  EXPECT_EQ(cell(s, 3, 4)["value"], "-");
  EXPECT_EQ(cell(s, 4, 4)["value"], "Infinity");
  EXPECT_EQ(cell(s, 5, 3)["value"], "1e999");
  EXPECT_EQ(cell(s, 5, 4)["value"], 5);
  EXPECT_EQ(s["rows"][4].size(), 7u) << "cells beyond the last header are dropped";

  EXPECT_EQ(width(s, "F"), 55);
  EXPECT_EQ(width(s, "G"), 10);
  EXPECT_EQ(width(s, "E"), 21);  // "Closing Balance (₹)" + 2
  EXPECT_EQ(s["freeze"], "A2");
  ASSERT_EQ(s["tables"].size(), 1u);
  EXPECT_EQ(s["tables"][0]["name"], "SmartData");
  EXPECT_EQ(s["tables"][0]["ref"], "A1:G5");
  EXPECT_EQ(s["tables"][0]["style"], "TableStyleMedium2");
  EXPECT_TRUE(s["tables"][0]["rowStripes"]);
  EXPECT_FALSE(s["tables"][0]["columnStripes"]);
  EXPECT_EQ(s["tables"][0]["autofilter"], "A1:G5");
  Json headings = smart["headers"];
  headings[3] = "Debit Amount (\u20B9)";
  headings[4] = "Closing Balance (\u20B9)";
  EXPECT_EQ(s["tables"][0]["columns"], headings);
}

TEST_F(WorkbookTest, WidthsComeFromTheFirst400RowsOnly) {
  Json rows = Json::array();
  for (int i = 0; i < 400; ++i) rows.push_back({"abcdefghijkl"});
  rows.push_back({std::string(40, 'z')});
  ExportOutcome out = save(Json{{"headers", {"Narration"}}, {"rows", rows}});
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(width(read_workbook(out.path)["sheets"][0], "A"), 14);
}

TEST_F(WorkbookTest, RawDataAndAccountInformation) {
  Json smart{{"headers", {"Date", "Amount"}}, {"rows", Json::array({Json::array({"01/02/2024", "5"})})}};
  Json raw{{"headers", {"A", "B", "C"}}, {"rows", {{"x", "y", "z"}}}};
  Json metadata{{"bankName", "My Bank"}, {"accountNumber", 1234567890123456LL}, {"accountHolder", "Asha"},
                {"ifscCode", ""}, {"statementPeriod", "Jan 2024"}};
  ExportOutcome out = save(smart, "", raw, metadata);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "ordovan_My_Bank_2026-12-21_090501.xlsx");
  const Json book = read_workbook(out.path);
  ASSERT_EQ(book["sheets"].size(), 3u);
  EXPECT_EQ(book["sheets"][1]["name"], "Raw Data");
  EXPECT_EQ(book["sheets"][1]["tables"][0]["name"], "RawData");
  const Json& info = book["sheets"][2];
  EXPECT_EQ(info["name"], "Account Information");
  EXPECT_EQ(info["freeze"], nullptr);
  EXPECT_TRUE(info["tables"].empty());
  EXPECT_EQ(cell(info, 1, 0)["fill"], "FF2563EB");
  EXPECT_EQ(cell(info, 1, 0)["hAlign"], nullptr);
  std::vector<std::pair<Json, Json>> got;
  for (size_t r = 2; r <= info["rows"].size(); ++r) got.emplace_back(cell(info, r, 0)["value"], cell(info, r, 1)["value"]);
  const std::vector<std::pair<Json, Json>> expected = {{"Bank Name", "My Bank"},
                                                       {"Account Number", "1234567890123456"},
                                                       {"Account Holder", "Asha"},
                                                       {"Statement Period", "Jan 2024"},
                                                       {"Transactions", 1},
                                                       {"Exported", "21-12-2026 09:05"}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(width(info, "A"), 22);
  EXPECT_EQ(width(info, "B"), 46);
}

TEST_F(WorkbookTest, FileNamesStayInTheFolderAndNeverReplaceAFile) {
  const Json smart{{"headers", {"Date"}}, {"rows", {{"01/02/2024"}}}};
  const std::pair<std::string, std::string> names[] = {
      {"March", "March.xlsx"},       {"report.XLSX", "report.XLSX"}, {"../../etc/x", "x.xlsx"},
      {"C:\\Users\\a\\b.xlsx", "b.xlsx"}, {"D:evil", "evil.xlsx"},  {"  spaced  ", "spaced.xlsx"},
  };
  for (const auto& [asked, written] : names) {
    ExportOutcome out = save(smart, asked);
    ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << asked << ": " << out.error;
    EXPECT_EQ(out.file_name, written) << asked;
    EXPECT_EQ(out.path.parent_path(), dir_);
  }
  { std::ofstream(dir_ / "Taken.xlsx") << "the user's own file"; }
  EXPECT_EQ(save(smart, "Taken").file_name, "Taken (1).xlsx");
  EXPECT_EQ(save(smart, "Taken.xlsx").file_name, "Taken (2).xlsx");
  std::ifstream kept(dir_ / "Taken.xlsx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");

  for (const char* bad : {"CON", "con.txt", "Lpt1", "aux .xlsx", "a<b", "a>b", "a|b", "what?", "a*", "say \"hi\"",
                          "trailing.", "tab\tname", "bell\x07"}) {
    ExportOutcome out = save(smart, bad);
    EXPECT_EQ(out.kind, ExportOutcome::Kind::unusable_name) << bad;
  }
  EXPECT_EQ(save(smart, std::string("nul\0byte", 8)).kind, ExportOutcome::Kind::unusable_name);
  for (const std::string& f : files()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

TEST_F(WorkbookTest, HeadersThatCannotMakeATableGetAPlainAutofilter) {
  const Json cases[] = {Json::array({"Date", "date"}), Json::array({"Date", ""}), Json::array({"Date", std::string(256, 'h')})};
  for (const Json& headers : cases) {
    ExportOutcome out = save(Json{{"headers", headers}, {"rows", Json::array({Json::array({"01/02/2024", "x"})})}}, "t");
    ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
    const Json book = read_workbook(out.path);
    EXPECT_TRUE(book["sheets"][0]["tables"].empty()) << headers.dump();
    EXPECT_EQ(book["sheets"][0]["autofilter"], "A1:B2") << headers.dump();
    EXPECT_EQ(cell(book["sheets"][0], 2, 1)["value"], "x");
    fs::remove(out.path);
  }
}

TEST_F(WorkbookTest, NothingToExportAndRowsWithoutHeadersAreRefused) {
  EXPECT_EQ(save(Json{{"headers", {"Date"}}, {"rows", Json::array()}}).kind, ExportOutcome::Kind::nothing_to_export);
  ExportOutcome out = save(Json{{"headers", Json::array()}, {"rows", {{"a"}}}});
  EXPECT_EQ(out.kind, ExportOutcome::Kind::write_failed);
  EXPECT_EQ(out.error, "Could not write the Excel file: the statement has rows but no column headers");
  EXPECT_TRUE(files().empty());
}

// An Indian bank's statement as the sample's: two-digit years, a "Value Dt" column, amounts
// in lakhs.
TEST_F(WorkbookTest, AnIndianStatementReadsAsAnAccountantExpects) {
  const Json smart{{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
                                "Closing Balance"}},
                   {"rows",
                    {{"01/07/24", "OPENING BALANCE", "", "", "", "", "12,84,315.40"},
                     {"01/07/24", "NEFT DR-SBIN0002310-ANIL YADAV-SALARY JUL 2024", "KVCBN30726486437", "02/07/24",
                      "18,000.00", "", "1,23,45,678.00"}}}};
  ExportOutcome out = save(smart, "July", smart);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  const Json book = read_workbook(out.path);
  ASSERT_EQ(book["sheets"].size(), 2u) << "raw rows the same as the Smart Data get no sheet of their own";
  const Json& s = book["sheets"][0];
  std::vector<std::string> headings;
  for (const Json& c : s["rows"][0]) headings.push_back(c["value"]);
  EXPECT_EQ(headings, (std::vector<std::string>{"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt. (\u20B9)",
                                                "Deposit Amt. (\u20B9)", "Closing Balance (\u20B9)"}));
  for (size_t col : {0, 3}) {
    EXPECT_EQ(cell(s, 3, col)["type"], "d") << col;
    EXPECT_EQ(cell(s, 3, col)["format"], DATE_FMT) << col;
  }
  EXPECT_EQ(cell(s, 3, 3)["value"], "2024-07-02");
  EXPECT_EQ(cell(s, 2, 6)["value"], 1284315.4);
  EXPECT_EQ(cell(s, 3, 6)["value"], 12345678);
  for (size_t col : {4, 5, 6}) EXPECT_EQ(cell(s, 3, col)["format"], MONEY_FMT) << col;
  EXPECT_EQ(cell(s, 3, 2)["type"], "s") << "a reference stays text";
  EXPECT_EQ(width(s, "B"), 48) << "the narration fits";
  EXPECT_EQ(width(s, "D"), 12) << "a date shown DD-MM-YYYY fits";
  EXPECT_EQ(s["tables"][0]["autofilter"], "A1:G3");
  EXPECT_EQ(s["freeze"], "A2");

  Json raw = smart;
  raw["rows"][0][1] = "OPENING BAL";
  ExportOutcome differs = save(smart, "July", raw);
  ASSERT_EQ(differs.kind, ExportOutcome::Kind::saved) << differs.error;
  EXPECT_EQ(read_workbook(differs.path)["sheets"][1]["name"], "Raw Data");
}

// The sheets other exports write: typed columns filled by the caller.
TEST_F(WorkbookTest, ATypedSheetHoldsDatesAmountsNumbersAndTexts) {
  ExportOutcome out = export_workbook({dir_, "Sent", "unused.xlsx"}, 3, [](Workbook& book) {
    TableSheet& sheet = book.add_table_sheet("Vouchers", "Vouchers",
                                             {{"Date", ColumnKind::date},
                                              {"Particulars", ColumnKind::text},
                                              {"Amount", ColumnKind::money},
                                              {"Batch", ColumnKind::number}});
    const std::tuple<const char*, const char*, double, double> rows[] = {
        {"20240705", "=cmd|' /C calc'!A0", 1284315.4, 1},
        {"2024075", "Rent", 999.5, std::nan("")},
        {"20240230", "", -150000, 1e16},
    };
    for (const auto& [date, text, amount, batch] : rows) {
      sheet.add_row();
      sheet.tally_date(0, date);
      sheet.text(1, text);
      sheet.number(2, amount);
      sheet.number(3, batch);
    }
    book.add_fields_sheet("About", {{"Company", "Sharma & Sons Traders"}, {"Vouchers", 3.0}});
  });
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "Sent.xlsx");
  EXPECT_EQ(out.rows, 3u);
  const Json book = read_workbook(out.path);
  const Json& s = book["sheets"][0];
  EXPECT_EQ(cell(s, 1, 2)["value"], "Amount (\u20B9)");
  EXPECT_EQ(cell(s, 2, 0)["value"], "2024-07-05");
  EXPECT_EQ(cell(s, 2, 0)["type"], "d");
  EXPECT_EQ(cell(s, 3, 0)["value"], "2024075") << "not a date stays as written";
  EXPECT_EQ(cell(s, 4, 0)["value"], "20240230");
  EXPECT_EQ(cell(s, 2, 1)["type"], "s");
  EXPECT_EQ(cell(s, 4, 1)["value"], nullptr);
  EXPECT_EQ(cell(s, 4, 2)["value"], -150000);
  EXPECT_EQ(cell(s, 4, 2)["format"], MONEY_FMT);
  EXPECT_EQ(cell(s, 2, 3)["value"], 1);
  EXPECT_EQ(cell(s, 2, 3)["format"], "General");
  EXPECT_EQ(cell(s, 3, 3)["value"], "NaN");
  EXPECT_EQ(cell(s, 4, 3)["value"], "1e+16") << "a number a workbook would alter goes in as text";
  EXPECT_EQ(width(s, "C"), 14) << "12,84,315.40 + 2";
  EXPECT_EQ(s["tables"][0]["name"], "Vouchers");
  EXPECT_EQ(s["tables"][0]["autofilter"], "A1:D4");
  EXPECT_EQ(s["freeze"], "A2");
  EXPECT_EQ(cell(book["sheets"][1], 3, 1)["value"], 3);
}

TEST_F(WorkbookTest, ALongNameIsCutAndTheMessageSaysSo) {
  const Json smart{{"headers", {"Date"}}, {"rows", {{"01/02/2024"}}}};
  const std::string rupees = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "\u20B9";
    return s;
  }();
  for (const std::string& asked : {std::string(300, 'a'), rupees, std::string(197, 'b') + "....xlsx"}) {
    ExportOutcome out = save(smart, asked);
    ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
    EXPECT_TRUE(out.name_shortened);
    EXPECT_LE(out.file_name.size(), MAX_EXPORT_NAME_BYTES);
    EXPECT_TRUE(out.file_name.ends_with(".xlsx")) << out.file_name;
    EXPECT_EQ(out.file_name.find(".."), std::string::npos) << out.file_name;
    for (size_t i = 0; i < out.file_name.size(); i += util::decode_utf8(out.file_name, i).length)
      ASSERT_TRUE(util::decode_utf8(out.file_name, i).valid) << out.file_name;
    EXPECT_EQ(saved_message(out, "/nowhere").substr(0, 6), "Saved ");
    EXPECT_NE(saved_message(out, "/nowhere").find("The name asked for was too long, so it was shortened."), std::string::npos);
  }
  EXPECT_FALSE(save(smart, std::string(195, 'c')).name_shortened);
}

TEST(SavedMessage, NamesTheFolder) {
  ExportOutcome out;
  out.file_name = "March.xlsx";
  const std::pair<fs::path, std::string> cases[] = {
      {"/home/asha/Downloads/March.xlsx", "Saved March.xlsx to your Downloads folder."},
      {"/home/asha/March.xlsx", "Saved March.xlsx to your home folder (/home/asha)."},
      {"/srv/exports/March.xlsx", "Saved March.xlsx to /srv/exports."},
  };
  for (const auto& [path, message] : cases) {
    out.path = path;
    EXPECT_EQ(saved_message(out, "/home/asha"), message);
  }
}

TEST(IndianGrouping, LakhsAndCrores) {
  const std::pair<double, const char*> cases[] = {
      {0, "0.00"},           {999.5, "999.50"},           {1000, "1,000.00"},       {99999.99, "99,999.99"},
      {100000, "1,00,000.00"}, {1284315.4, "12,84,315.40"}, {12345678, "1,23,45,678.00"}, {-1500, "-1,500.00"},
      {-0.001, "0.00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(indian_grouped(value), text) << value;
}

TEST(StatementColumns, KindsByHeader) {
  const std::pair<const char*, ColumnKind> cases[] = {
      {"Txn Date", ColumnKind::date},        {"Value Dt", ColumnKind::date},   {"ValueDate", ColumnKind::date},
      {"Dt.", ColumnKind::date},             {"Debit Amount", ColumnKind::money}, {"Closing Balance", ColumnKind::money},
      {"Withdrawal Amt.", ColumnKind::money}, {"Narration", ColumnKind::text},  {"Chq./Ref.No.", ColumnKind::text},
      {"Width", ColumnKind::text},
  };
  for (const auto& [header, kind] : cases) EXPECT_EQ(statement_column_kind(header), kind) << header;
}

TEST(SafeFilename, BankNamesBecomeFileNames) {
  EXPECT_EQ(safe_filename("My Bank (Savings)", "2024-01-05_101112"), "ordovan_My_Bank_Savings_2024-01-05_101112.xlsx");
  EXPECT_EQ(safe_filename("", "S"), "ordovan_statement_S.xlsx");
  EXPECT_EQ(safe_filename("***", "S"), "ordovan_statement_S.xlsx");
  EXPECT_EQ(safe_filename("Kaveri\u00e9 Bank", "S"), "ordovan_Kaveri_Bank_S.xlsx");
}

}  // namespace
}  // namespace ov::service
