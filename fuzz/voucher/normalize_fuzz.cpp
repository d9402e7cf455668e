// Statements from arbitrary bytes: JSON when the bytes parse as JSON, otherwise a table read
// from the bytes (lines are rows, tabs or "|" separate cells, the first line is the headers).
// Checks that normalization keeps one row per statement row with consistent fields, that
// the field readers stay in their ranges, and that the valid rows always make well-formed XML.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "util/json.h"
#include "voucher/envelopes.h"
#include "voucher/field_parsing.h"
#include "voucher/normalize.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

ov::Json table_from_bytes(std::string_view text) {
  ov::Json smart = {{"headers", ov::Json::array()}, {"rows", ov::Json::array()}};
  bool first = true;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    ov::Json cells = ov::Json::array();
    for (std::size_t c = 0; c <= line.size();) {
      std::size_t stop = line.find_first_of("\t|", c);
      if (stop == std::string_view::npos) stop = line.size();
      const std::string_view cell = line.substr(c, stop - c);
      if (cell == "~")
        cells.push_back(nullptr);
      else
        cells.push_back(std::string(cell));
      c = stop + 1;
    }
    if (first)
      smart["headers"] = std::move(cells);
    else
      smart["rows"].push_back(std::move(cells));
    first = false;
    from = end + 1;
  }
  return smart;
}

void check_field_readers(std::string_view text) {
  if (const auto date = ov::voucher::parse_date(text)) {
    check(!date->empty());
    for (char c : *date) check(c >= '0' && c <= '9');
  }
  const double amount = ov::voucher::parse_amount(text);
  check(std::isfinite(amount) && amount >= 0);
  const std::string type = ov::voucher::safe_transaction_type(ov::voucher::detect_transaction_type(text));
  check(type == ov::voucher::TALLY_TRANSACTION_TYPES[0] || type == ov::voucher::TALLY_TRANSACTION_TYPES[1] ||
        type == ov::voucher::TALLY_TRANSACTION_TYPES[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_field_readers(text);

  ov::Json smart = ov::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (smart.is_discarded()) smart = table_from_bytes(text);
  std::vector<ov::voucher::Transaction> rows = ov::voucher::normalize_transactions(smart);

  const bool has_rows = smart.is_object() && smart.contains("rows") && smart["rows"].is_array();
  check(rows.size() == (has_rows ? smart["rows"].size() : 0));
  std::vector<ov::voucher::Transaction> valid;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ov::voucher::Transaction& t = rows[i];
    check(t.index == int(i));
    check(t.valid == t.reason.empty() && t.valid == t.is_debit.has_value());
    check(t.valid ? (std::isfinite(t.amount) && t.amount > 0) : t.amount == 0.0);
    check(!t.derived || t.valid);
    if (t.valid) {
      check(t.date.has_value());
      valid.push_back(t);
      valid.back().ledger = t.narration;
      valid.back().voucher_type = t.raw_date;
      valid.back().remote_id = t.narration;
    }
  }

  const std::string xml = ov::voucher::build_import_envelope(valid, "Co", "Bank", "Suspense", "Holder");
  pugi::xml_document doc;
  check(bool(doc.load_buffer(xml.data(), xml.size())));
  return 0;
}
