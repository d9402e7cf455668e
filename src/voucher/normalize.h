#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::voucher {

// The reasons a normalized row is not valid; the first is followed by the raw date and "'".
inline constexpr std::string_view REASON_UNPARSEABLE_DATE = "unparseable date '";
inline constexpr std::string_view REASON_BALANCE_UNCHANGED = "no amount and balance did not change";
inline constexpr std::string_view REASON_NO_AMOUNT = "no debit or credit amount";
inline constexpr std::string_view REASON_AMOUNT_TOO_LARGE = "amount too large for a bank transaction";

// Amounts from here on are no bank transaction (ten lakh crore rupees; a double still holds
// their paise exactly, and 25 of them still add up to a finite sum).
inline constexpr double MAX_AMOUNT = 1e13;

// Turns Smart Data ({"headers": [...], "rows": [[...], ...]}) into exactly one Transaction per
// row, in row order: valid with a Tally date, an absolute amount and a direction, or invalid
// with one of the reasons above. Never fails: any JSON value, any cell type, is accepted.
std::vector<Transaction> normalize_transactions(const ov::Json& smart_data);

// Where each field of a statement row is read; -1 when the field has no column.
struct StatementColumns {
  int date = 0;
  int narration = 1;
  int debit = 2;
  int credit = 3;
  int balance = 4;
  int reference = -1;  // cheque or reference number: only a header names it
};

// Resolves the five columns from lower-cased headers. Each field takes the best-scoring
// header not already found by an earlier field; a field that no header names falls back to
// its default column (0 to 4), unless another field found that column by its header. The
// reference column is then the best header of those left that names one ("Chq./Ref.No.").
StatementColumns resolve_columns(const std::vector<std::string>& lower_headers);

// The column whose header best names a field, skipping `taken` columns: keywords of three
// characters or fewer must be whole words of the header, longer ones may occur anywhere. The
// first matching keyword scores its length, plus 10 when the trimmed header is exactly that
// keyword; the leftmost of equal scores wins. None when no header matches.
std::optional<int> match_index(const std::vector<std::string>& lower_headers,
                                std::span<const std::string_view> keywords, const std::vector<bool>& taken);

// match_index, or `default_column` when no header matches.
int find_index(const std::vector<std::string>& lower_headers, std::span<const std::string_view> keywords,
                int default_column, const std::vector<bool>& taken);

// True when a statement runs newest-first. `top_dates` are the recognised Tally dates of the
// first rows that have one, top down; only the first 12 are looked at. Newest-first when more
// neighbouring pairs go down than up; fewer than two dates count as oldest-first.
bool is_descending(std::span<const std::string> top_dates);

// A running-balance cell as the statement prints it: none when blank; negative when written
// with a minus sign or marked Dr, as for an overdrawn or cash-credit account.
std::optional<double> running_balance(const ov::Json& cell);

// A cell as text: strings unchanged, numbers in their shortest decimal form (1234.5, 1234.0,
// 1e+16), true/false as "True"/"False", null as "", lists and objects as compact JSON.
std::string cell_text(const ov::Json& cell);

}  // namespace ov::voucher
