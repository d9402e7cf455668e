/*
 * Pairs statement rows with book lines in steps that must run in this order: read_facts reduces
 * both sides to comparable facts, match_sent claims the vouchers the connector posted, and
 * match_by_amount settles the rest among equal amounts. Facts and taken flags are indexed like the
 * input rows and lines, and a pair is marked as taken only through take(). finish() then reports
 * what is still free and not in doubt.
 */
#include "books/statement_match.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "books/dates.h"
#include "pipeline/dedupe.h"
#include "util/text.h"

namespace ov::books {
namespace {

// Stands for a missing or impossible date. Subtracting from it would overflow, so candidates_of
// tests for it before working out the window.
constexpr long kNoDay = LONG_MIN;

long day_of(const std::string& yyyymmdd) { return is_calendar_date(yyyymmdd) ? day_number(yyyymmdd) : kNoDay; }

// Rounds rather than cuts: 0.29 * 100 is 28.999999999999996 as a double and must still give 29.
// The sign is dropped, so the direction has to be kept apart.
std::int64_t cents(double amount) { return std::llround(std::fabs(amount) * 100.0); }

// Words of a narration that can tell two lines apart: three characters or more.
std::vector<std::string> words_of(std::string_view narration) {
  std::vector<std::string> words;
  const std::string core = pipeline::narration_core(narration);
  for (size_t i = 0; i < core.size();) {
    const size_t end = std::min(core.find(' ', i), core.size());
    if (end - i >= 3) words.emplace_back(core.substr(i, end - i));
    i = end + 1;
  }
  // likeness walks two such lists side by side, so they must be sorted and free of repeats.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// A cheque or reference number without its leading zeros; "" unless it has three digits or more.
std::string number_of(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Zeros count only after another digit: "000451" and "451" both give "451", while "0012"
      // leaves two digits and ends as "".
      if (!digits.empty() || c != '0') digits += c;
    } else if (c != ' ' && c != '-' && c != '/') {
      return "";
    }
  }
  return digits.size() >= 3 ? digits : "";
}

// Shared words over the shorter list's, in quarters: 0 to 4.
int likeness(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return 0;
  size_t shared = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) ++shared, ++i, ++j;
    else if (a[i] < b[j]) ++i;
    else ++j;
  }
  // Lists of 3 and 5 words sharing 2 give 2 * 4 / 3 = 2. Multiplying first matters, as 2 / 3 alone
  // would be 0 in whole numbers.
  return int(shared * 4 / std::min(a.size(), b.size()));
}

struct RowFacts {
  long day = kNoDay;
  std::int64_t cents = 0;
  std::vector<std::string> words;
  std::vector<std::string> numbers;  // the reference and every number among the words
  std::string key;
};

struct LineFacts {
  long day = kNoDay;
  std::int64_t cents = 0;
  bool out = false;  // money left the bank
  std::string number;
  std::vector<std::string> words;
  std::string key;
  bool in_play = false;
};

struct Candidate {
  size_t row = 0, line = 0;
  int score = 0;
  bool cheque = false;
  int likeness = 0;
  long days = 0;  // row's day less the line's
};

// Of two fits, the cheque number decides first, then the narration's likeness, then nearness.
int score_of(bool cheque, int like, long days) { return (cheque ? 100000 : 0) + like * 1000 + (999 - int(std::min(std::labs(days), 999L))); }

// Good for one run: it holds references to the input, which must outlive it, and finish() moves
// the result out.
class Matcher {
 public:
  explicit Matcher(const MatchInput& input) : rows_(*input.rows), lines_(*input.lines), input_(input) {}

  MatchResult run() {
    read_facts();
    match_sent();
    match_by_amount();
    return finish();
  }

 private:
  bool rejected(size_t r, size_t l) const {
    return input_.rejected && input_.rejected->count({row_facts_[r].key, line_facts_[l].key});
  }

  void read_facts() {
    std::string first, last;
    for (const StatementRow& row : rows_) {
      // Invalid rows get empty facts too, so that the indexes stay in step with rows_.
      RowFacts f;
      if (row.valid) {
        f.day = day_of(row.date);
        f.cents = cents(row.amount);
        f.words = words_of(row.narration);
        if (std::string n = number_of(row.reference); !n.empty()) f.numbers.push_back(n);
        for (const std::string& w : f.words)
          if (std::string n = number_of(w); !n.empty()) f.numbers.push_back(n);
        f.key = match_row_key(row);
        if (first.empty() || row.date < first) first = row.date;
        if (last.empty() || row.date > last) last = row.date;
      }
      row_facts_.push_back(std::move(f));
    }
    // Without a valid row this stays kNoDay, which puts every line out of play.
    last_day_ = last.empty() ? kNoDay : day_of(last);
    for (const tally::ReconLine& line : lines_) {
      LineFacts f;
      f.day = day_of(line.date);
      f.cents = cents(line.amount);
      f.out = line.amount > 0;
      f.number = number_of(line.instrumentNumber);
      f.key = match_line_key(line);
      // A line cleared before this statement began belongs to an earlier one.
      const bool cleared_before = line.reconciled && !first.empty() && line.bankersDate < first;
      // There is no lower limit, so an old uncleared line still counts as open. The end is
      // stretched because a book line may be dated up to 3 days after its row: a statement ending
      // 20240430 keeps a line of 20240503 but not one of 20240504.
      f.in_play = f.day != kNoDay && last_day_ != kNoDay && !cleared_before && f.day <= last_day_ + MATCH_DAYS_EARLIER;
      line_facts_.push_back(std::move(f));
    }
    row_taken_.assign(rows_.size(), false);
    line_taken_.assign(lines_.size(), false);
  }

  void take(size_t r, size_t l, std::string why) {
    row_taken_[r] = line_taken_[l] = true;
    result_.matched.push_back({r, l, std::move(why)});
  }

  // The connector's own vouchers: the row it posted is known by its fingerprint.
  void match_sent() {
    if (!input_.sent || input_.sent->empty()) return;
    // One voucher can have several lines, such as both banks of a transfer, so an id leads to a
    // list.
    std::unordered_map<std::string, std::vector<size_t>> by_remote_id;
    for (size_t l = 0; l < lines_.size(); ++l)
      if (line_facts_[l].in_play) by_remote_id[lines_[l].remoteId].push_back(l);
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (!rows_[r].valid) continue;
      auto sent = input_.sent->find(rows_[r].fingerprint);
      if (sent == input_.sent->end()) continue;
      auto lines = by_remote_id.find(sent->second);
      if (lines == by_remote_id.end()) continue;
      for (size_t l : lines->second) {
        // The amount has to agree, but the date window is not applied. A row that finds no line
        // here is still tried by match_by_amount.
        if (line_taken_[l] || rejected(r, l) || line_facts_[l].cents != row_facts_[r].cents) continue;
        take(r, l, "sent by the connector");
        break;
      }
    }
  }

  std::vector<Candidate> candidates_of(size_t r, const std::vector<size_t>& group_lines) const {
    std::vector<Candidate> out;
    const RowFacts& row = row_facts_[r];
    if (row.day == kNoDay) return out;
    // The group's lines are in date order: only those within the widest window are looked at.
    auto first = std::lower_bound(group_lines.begin(), group_lines.end(), row.day - CHEQUE_DAYS_LATER,
                                  [&](size_t l, long day) { return line_facts_[l].day < day; });
    for (auto it = first; it != group_lines.end() && line_facts_[*it].day <= row.day + MATCH_DAYS_EARLIER; ++it) {
      const size_t l = *it;
      const LineFacts& line = line_facts_[l];
      if (line_taken_[l] || rejected(r, l)) continue;
      const long days = row.day - line.day;
      const bool cheque =
          !line.number.empty() && std::find(row.numbers.begin(), row.numbers.end(), line.number) != row.numbers.end();
      // For a row on day 100 the loop looks at lines of days 8 to 103. Without a shared cheque
      // number, those before day 70 are dropped here.
      if (days > (cheque ? CHEQUE_DAYS_LATER : MATCH_DAYS_LATER)) continue;
      const int like = likeness(row.words, line.words);
      // Nearness adds at most 999 and likeness at most 4000, so neither outweighs the step above
      // it: likeness 2 at 3 days scores 2000 + 996 = 2996 and beats likeness 1 on the same day,
      // 1999.
      out.push_back({r, l, score_of(cheque, like, days), cheque, like, days});
    }
    return out;
  }

  // Same amount and direction: each group is matched on its own, pairs that are each other's
  // single best first, again and again while that frees others.
  void match_by_amount() {
    std::unordered_map<std::int64_t, std::vector<size_t>> lines_by_amount;  // signed cents
    for (size_t l = 0; l < lines_.size(); ++l) {
      if (line_taken_[l] || !line_facts_[l].in_play) continue;
      line_facts_[l].words = words_of(lines_[l].narration);
      // Both sides key money out as positive and money in as negative: a payment of 500.00 is
      // 50000 and a receipt of 500.00 is -50000, so they fall into different groups.
      lines_by_amount[line_facts_[l].out ? line_facts_[l].cents : -line_facts_[l].cents].push_back(l);
    }
    // The binary search in candidates_of depends on this order, and ambiguous rows list their
    // lines in it.
    for (auto& [amount, group] : lines_by_amount)
      std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) { return line_facts_[a].day < line_facts_[b].day; });
    std::unordered_map<std::int64_t, std::vector<size_t>> rows_by_amount;
    for (size_t r = 0; r < rows_.size(); ++r)
      if (rows_[r].valid && !row_taken_[r])
        rows_by_amount[rows_[r].is_debit ? row_facts_[r].cents : -row_facts_[r].cents].push_back(r);
    for (const auto& [amount, group_rows] : rows_by_amount) {
      auto lines = lines_by_amount.find(amount);
      if (lines != lines_by_amount.end()) match_group(group_rows, lines->second);
    }
  }

  void match_group(const std::vector<size_t>& group_rows, const std::vector<size_t>& group_lines) {
    std::vector<std::vector<Candidate>> of_row;
    // Points into the lists of of_row, which must not change once this is filled. The test back !=
    // best compares addresses and relies on both sides meeting the same object.
    std::unordered_map<size_t, std::vector<const Candidate*>> of_line;
    for (size_t r : group_rows) of_row.push_back(candidates_of(r, group_lines));
    for (const auto& cands : of_row)
      for (const Candidate& c : cands) of_line[c.line].push_back(&c);
    // A pair taken can free others. Say row B of day 11 comes before row A of day 10, with lines X
    // of day 10 and Y of day 5 and no shared words. B prefers X, but X scores 998 with B and 999
    // with A, so B waits. A takes X, and in the next pass B takes Y. Each further pass has used up
    // a row, so the loop ends.
    for (bool progress = true; progress;) {
      progress = false;
      for (const auto& cands : of_row) {
        const Candidate* best = single_best(cands);
        if (!best || row_taken_[best->row]) continue;
        const Candidate* back = single_best(of_line[best->line]);
        if (back != best) continue;
        take(best->row, best->line, why_of(*best));
        progress = true;
      }
    }
    for (const auto& cands : of_row) note_ambiguous(cands, of_line);
  }

  // The free candidate of the highest score when no other free one has it.
  template <class List>
  const Candidate* single_best(const List& cands) const {
    const Candidate* best = nullptr;
    bool tie = false;
    for (const auto& item : cands) {
      const Candidate& c = deref(item);
      if (row_taken_[c.row] || line_taken_[c.line]) continue;
      // A higher score wipes out an earlier tie, so only a tie for the top counts.
      if (!best || c.score > best->score) best = &c, tie = false;
      else if (c.score == best->score) tie = true;
    }
    return tie ? nullptr : best;
  }
  static const Candidate& deref(const Candidate& c) { return c; }
  static const Candidate& deref(const Candidate* c) { return *c; }

  void note_ambiguous(const std::vector<Candidate>& cands,
                      std::unordered_map<size_t, std::vector<const Candidate*>>& of_line) {
    int top = INT_MIN;
    for (const Candidate& c : cands)
      if (!line_taken_[c.line] && !row_taken_[c.row]) top = std::max(top, c.score);
    // Either the row is matched already, or no free line is left and finish() lists it among the
    // rows without one.
    if (top == INT_MIN) return;
    AmbiguousRow row;
    row.row = cands.front().row;
    for (const Candidate& c : cands)
      if (!line_taken_[c.line] && c.score == top) row.lines.push_back(c.line);
    for (size_t l : row.lines) in_doubt_.insert(l);
    if (row.lines.size() > 1) {
      row.why = std::to_string(row.lines.size()) + " lines of this amount fit it equally";
    } else {
      // One best line and still no match means that other rows compete for it: two rows of day 10
      // and a single line of that day leave each row with 1 other.
      const size_t rivals = of_line[row.lines.front()].size();
      row.why = "this line also fits " + std::to_string(rivals - 1) + " other statement row" + (rivals > 2 ? "s" : "");
    }
    result_.ambiguous.push_back(std::move(row));
  }

  std::string why_of(const Candidate& c) const {
    if (c.cheque) return "cheque " + std::string(util::trim(lines_[c.line].instrumentNumber));
    std::string why = "same amount, " + days_apart_text(c.days);
    if (c.likeness >= 2) why += ", similar narration";
    return why;
  }

  MatchResult finish() {
    auto by_row = [](const auto& a, const auto& b) { return a.row < b.row; };
    // The groups were visited in the order of an unordered map, so statement order has to be
    // restored.
    std::sort(result_.matched.begin(), result_.matched.end(), by_row);
    std::sort(result_.ambiguous.begin(), result_.ambiguous.end(), by_row);
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (!rows_[r].valid || row_taken_[r]) continue;
      const bool doubtful = std::any_of(result_.ambiguous.begin(), result_.ambiguous.end(),
                                        [&](const AmbiguousRow& a) { return a.row == r; });
      if (!doubtful) result_.rows_without_line.push_back(r);
    }
    // Lines dated after the last day were in play only to be matched. The statement does not reach
    // that far, so they are not reported as lacking a row.
    for (size_t l = 0; l < lines_.size(); ++l)
      if (line_facts_[l].in_play && !line_taken_[l] && !in_doubt_.count(l) && line_facts_[l].day <= last_day_)
        result_.lines_without_row.push_back(l);
    return std::move(result_);
  }

  const std::vector<StatementRow>& rows_;
  const std::vector<tally::ReconLine>& lines_;
  const MatchInput& input_;
  std::vector<RowFacts> row_facts_;
  std::vector<LineFacts> line_facts_;
  std::vector<bool> row_taken_, line_taken_;
  std::set<size_t> in_doubt_;  // lines an ambiguous row names
  long last_day_ = kNoDay;
  MatchResult result_;
};

}  // namespace

MatchResult match_statement(const MatchInput& input) {
  if (!input.rows || !input.lines) return {};
  return Matcher(input).run();
}

// rejected() compares these texts whole, so after a change of their form pairs refused earlier
// would no longer be recognised.
std::string match_row_key(const StatementRow& row) { return (row.is_debit ? "out|" : "in|") + row.fingerprint; }

// The bank is part of the key because both bank lines of a transfer carry the same remote id.
std::string match_line_key(const tally::ReconLine& line) { return line.remoteId + "|" + line.bank; }

std::string days_apart_text(long days) {
  if (days == 0) return "same day";
  const long n = std::labs(days);
  return std::to_string(n) + (n == 1 ? " day " : " days ") + (days > 0 ? "later" : "earlier");
}

}  // namespace ov::books
