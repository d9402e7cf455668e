#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tally/recon_lines.h"
#include "tally/records.h"
#include "util/json.h"

namespace ov::books {

// The most lines one answer carries.
inline constexpr size_t RECON_MAX_ROWS = 50000;

// Groups whose ledgers (and whose sub-groups' ledgers) are bank ledgers, lower case.
inline constexpr const char* BANK_GROUPS[] = {"bank accounts", "bank od a/c", "bank occ a/c"};

// The bank ledgers among `ledgers`: those in a bank group or, through `parents`, anywhere
// beneath one (compared ignoring case), sorted by code point.
std::vector<std::string> bank_ledgers(const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& parents);

// Recon lines in the order the grid shows them (newest date first, then the highest voucher
// number, numbers compared as numbers when both are digits), each with the lower-cased text a
// search looks in. Built once per register read; a search then costs one pass.
struct ReconLines {
  std::vector<tally::ReconLine> lines;
  std::vector<std::string> search_text;  // per line

  explicit ReconLines(std::vector<tally::ReconLine> unsorted);
  // Makes line i's search text follow its fields again after a change.
  void refresh(size_t i);
};

// What the grid asked for: a bank (exact), "reconciled"/"unreconciled" (else every line) and a
// search text (trimmed, any case; spaces only keep every line).
struct ReconQuery {
  std::string bank;
  std::string status;
  std::string q;
};

struct ReconView {
  std::vector<size_t> rows;  // indexes into the lines, at most RECON_MAX_ROWS
  size_t matched = 0;
  size_t total = 0, reconciled = 0, unreconciled = 0, editable = 0;  // over all lines
};

ReconView view_of(const ReconLines& lines, const ReconQuery& query);

// A line as the window gets it: its fields plus dateDisplay and bankDateDisplay.
Json line_json(const tally::ReconLine& line);
// The lines `rows` of `lines` as a JSON array of line_json objects, written straight as text:
// a grid of 50,000 lines is answered without building a JSON tree for it. The texts are
// valid UTF-8 (they come from decoded replies or through escape_xml).
std::string lines_json_text(const ReconLines& lines, const std::vector<size_t>& rows);

// The amount as a search finds it: the shortest text reading back as the same number, always
// with a decimal point ("500.0").
std::string amount_text(double amount);

}  // namespace ov::books
