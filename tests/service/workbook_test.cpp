// The Excel export written into a temporary folder and read back with openpyxl, as the user's
// spreadsheet program would read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ov/build_config.h"
#include "platform/system.h"
#include "service/export_file.h"
#include "tools/portable/temp_folder.h"

namespace ov::service {
namespace {

namespace fs = std::filesystem;

class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::is_windows()) GTEST_SKIP() << "workbooks are read back with the build machine's python3-openpyxl";
  }

  ExportOutcome save(const Json& smart, std::string name = "out", const Json& raw = nullptr,
                     const Json& metadata = Json::object()) {
    return export_statement({smart, raw, metadata, std::move(name)}, dir_, "21-12-2026 09:05", "2026-12-21_090501");
  }

  // The workbook as openpyxl reads it (see read_workbook.py).
  static Json read_back(const fs::path& file) {
    const std::string command = "/usr/bin/python3 " + std::string(ov::build::SOURCE_DIR) + "/tests/service/read_workbook.py '" +
                                file.string() + "' 60";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[65536];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << "openpyxl could not read " << file;
    return Json::parse(out, nullptr, false);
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

// The first cell of column `letter` below the header, such as cell(sheet, 2, 0).
const Json& cell(const Json& sheet, size_t row, size_t col) { return sheet["rows"][row - 1][col]; }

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
  const Json book = read_back(out.path);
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
  EXPECT_EQ(cell(s, 2, 4)["format"], "#,##0.00");
  EXPECT_EQ(cell(s, 3, 3)["value"], nullptr);
  EXPECT_EQ(cell(s, 3, 4)["value"], "-");
  EXPECT_EQ(cell(s, 4, 4)["value"], "Infinity");
  EXPECT_EQ(cell(s, 5, 3)["value"], "1e999");
  EXPECT_EQ(cell(s, 5, 4)["value"], 5);
  EXPECT_EQ(s["rows"][4].size(), 7u) << "cells beyond the last header are dropped";

  EXPECT_EQ(width(s, "F"), 55);
  EXPECT_EQ(width(s, "G"), 10);
  EXPECT_EQ(width(s, "E"), 17);  // "Closing Balance" + 2
  EXPECT_EQ(s["freeze"], "A2");
  ASSERT_EQ(s["tables"].size(), 1u);
  EXPECT_EQ(s["tables"][0]["name"], "SmartData");
  EXPECT_EQ(s["tables"][0]["ref"], "A1:G5");
  EXPECT_EQ(s["tables"][0]["style"], "TableStyleMedium2");
  EXPECT_TRUE(s["tables"][0]["rowStripes"]);
  EXPECT_FALSE(s["tables"][0]["columnStripes"]);
  EXPECT_EQ(s["tables"][0]["columns"], smart["headers"]);
}

TEST_F(WorkbookTest, WidthsComeFromTheFirst400RowsOnly) {
  Json rows = Json::array();
  for (int i = 0; i < 400; ++i) rows.push_back({"abcdefghijkl"});
  rows.push_back({std::string(40, 'z')});
  ExportOutcome out = save(Json{{"headers", {"Narration"}}, {"rows", rows}});
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(width(read_back(out.path)["sheets"][0], "A"), 14);
}

TEST_F(WorkbookTest, RawDataAndAccountInformation) {
  Json smart{{"headers", {"Date", "Amount"}}, {"rows", Json::array({Json::array({"01/02/2024", "5"})})}};
  Json raw{{"headers", {"A", "B", "C"}}, {"rows", {{"x", "y", "z"}}}};
  Json metadata{{"bankName", "My Bank"}, {"accountNumber", 1234567890123456LL}, {"accountHolder", "Asha"},
                {"ifscCode", ""}, {"statementPeriod", "Jan 2024"}};
  ExportOutcome out = save(smart, "", raw, metadata);
  ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
  EXPECT_EQ(out.file_name, "ordovan_My_Bank_2026-12-21_090501.xlsx");
  const Json book = read_back(out.path);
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

TEST_F(WorkbookTest, HeadersThatCannotMakeATableLeaveTheSheetWithoutOne) {
  const Json cases[] = {Json::array({"Date", "date"}), Json::array({"Date", ""}), Json::array({"Date", std::string(256, 'h')})};
  for (const Json& headers : cases) {
    ExportOutcome out = save(Json{{"headers", headers}, {"rows", Json::array({Json::array({"01/02/2024", "x"})})}}, "t");
    ASSERT_EQ(out.kind, ExportOutcome::Kind::saved) << out.error;
    const Json book = read_back(out.path);
    EXPECT_TRUE(book["sheets"][0]["tables"].empty()) << headers.dump();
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

TEST(SafeFilename, BankNamesBecomeFileNames) {
  EXPECT_EQ(safe_filename("My Bank (Savings)", "2024-01-05_101112"), "ordovan_My_Bank_Savings_2024-01-05_101112.xlsx");
  EXPECT_EQ(safe_filename("", "S"), "ordovan_statement_S.xlsx");
  EXPECT_EQ(safe_filename("***", "S"), "ordovan_statement_S.xlsx");
  EXPECT_EQ(safe_filename("Kaveri\u00e9 Bank", "S"), "ordovan_Kaveri_Bank_S.xlsx");
}

}  // namespace
}  // namespace ov::service
