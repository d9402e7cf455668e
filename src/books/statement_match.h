#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "books/statement_rows.h"
#include "tally/recon_lines.h"

namespace ov::books {

// How far a statement row's date may lie from its book line's date, in days. Cheques clear
// days after they are written; a book entered late may be dated a little after the bank.
inline constexpr long MATCH_DAYS_EARLIER = 3;
inline constexpr long MATCH_DAYS_LATER = 30;
// A cheque's number ties a row to its line for as long as the cheque is valid.
inline constexpr long CHEQUE_DAYS_LATER = 92;

// A pair the user turned down: a statement row (match_row_key) and a book line (match_line_key).
using RejectedPairs = std::set<std::pair<std::string, std::string>>;

// What a statement is matched against: the bank's book lines, what the connector sent (the
// fingerprint of each statement row it posted -> that voucher's remote id) and the pairs the
// user refused before.
struct MatchInput {
  const std::vector<StatementRow>* rows = nullptr;
  const std::vector<tally::ReconLine>* lines = nullptr;
  const std::unordered_map<std::string, std::string>* sent = nullptr;  // may be null
  const RejectedPairs* rejected = nullptr;                              // may be null
};

struct MatchedPair {
  size_t row = 0;   // index into the rows
  size_t line = 0;  // index into the lines
  std::string why;  // "sent by the connector", "cheque 500302", "same amount, 3 days later"
};

// A row with several lines that fit it equally well: the user chooses.
struct AmbiguousRow {
  size_t row = 0;
  std::vector<size_t> lines;  // the candidates, oldest first
  std::string why;            // what they share
};

struct MatchResult {
  std::vector<MatchedPair> matched;       // in statement order
  std::vector<AmbiguousRow> ambiguous;    // in statement order
  std::vector<size_t> rows_without_line;  // valid rows nothing in the books fits (bank-only)
  std::vector<size_t> lines_without_row;  // lines no row fits and no ambiguous row names
};

// Matches each valid statement row to at most one line and each line to at most one row.
// First the connector's own vouchers, by the fingerprint of the row they came from; then, for
// the rest, lines of the same amount (to the paisa) and direction dated within the window, best
// first by cheque / instrument number, narration likeness and nearness of date. A pair is taken
// only when each is the other's single best: two lines that fit a row equally (two payments of
// one amount on one day) make it ambiguous, never a guess. Pairs in `rejected` are never made.
MatchResult match_statement(const MatchInput& input);

// The keys a rejection is remembered by: the row's direction and fingerprint, the line's
// remote id and bank.
std::string match_row_key(const StatementRow& row);
std::string match_line_key(const tally::ReconLine& line);

// "same day", "1 day later", "3 days earlier": the row's date against the line's.
std::string days_apart_text(long row_minus_line_days);

}  // namespace ov::books
