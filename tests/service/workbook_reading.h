#pragma once

// A written workbook as a spreadsheet program reads it: openpyxl on the build machine (see
// read_workbook.py), so a test checks the file and not the library that wrote it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ov/build_config.h"
#include "util/json.h"

namespace ov::service::testing {

// The workbook at `file` as read_workbook.py prints it (its sheets, their cells' values and
// formats); a discarded value, and a failed expectation, when openpyxl cannot read it.
inline Json read_workbook(const std::filesystem::path& file) {
  const std::string command = "/usr/bin/python3 " + std::string(ov::build::SOURCE_DIR) +
                              "/tests/service/read_workbook.py '" + file.string() + "' 60";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[65536];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << "openpyxl could not read " << file;
  return Json::parse(out, nullptr, false);
}

// The cell of `sheet` at `row` (from 1, as the sheet numbers them) and `column` (from 0).
inline const Json& cell(const Json& sheet, size_t row, size_t column) { return sheet["rows"][row - 1][column]; }

}  // namespace ov::service::testing
