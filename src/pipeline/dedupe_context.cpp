#include "pipeline/dedupe_context.h"

#include <algorithm>

#include "pipeline/text_fold.h"

namespace ov::pipeline {
namespace {

constexpr std::string_view kEnDash = "\u2013";

std::string period_hides_note(const DateRange& shown, const DateRange& statement) {
  std::string note = "TallyPrime is currently showing only ";
  note += fmt_display_date(shown.from);
  note += kEnDash;
  note += fmt_display_date(shown.to);
  note += ", but this statement covers ";
  note += fmt_display_date(statement.from);
  note += kEnDash;
  note += fmt_display_date(statement.to);
  note +=
      ". Tally answers queries for its current period only, so it can't confirm what already exists in those "
      "months. This connector still blocks anything it has sent before, so re-importing the same statement is "
      "safe \u2014 but vouchers you entered manually in Tally can't be detected. For a full check: in TallyPrime "
      "press Alt+F2, set the period to cover the statement dates, then click Re-check.";
  return note;
}

// The span of the dated vouchers TallyPrime returned, or none when none carries a date.
std::optional<DateRange> daybook_span(const std::vector<tally::DaybookEntry>& vouchers) {
  std::optional<DateRange> span;
  for (const tally::DaybookEntry& v : vouchers) {
    if (v.date.empty()) continue;
    if (!span) {
      span = DateRange{v.date, v.date};
    } else {
      span->from = std::min(span->from, v.date);
      span->to = std::max(span->to, v.date);
    }
  }
  return span;
}

}  // namespace

std::vector<std::string> spellings_in_store(const app::Store& store, const std::string& company) {
  const std::string wanted = name_key(company);
  std::vector<std::string> names = {company};
  for (const std::string& name : store.companies())
    if (name != company && !name.empty() && name_key(name) == wanted) names.push_back(name);
  return names;
}

app::ImportedKeys local_imported(const app::Store& store, const std::string& company) {
  app::ImportedKeys keys;
  for (const std::string& name : spellings_in_store(store, company)) keys.merge(store.imported_keys(name));
  return keys;
}

DedupeCoverage dedupe_context(tally::TallyClient& client, const std::optional<DateRange>& range) {
  DedupeCoverage coverage;
  if (!range) return coverage;
  const auto not_checked = [&](std::string failure, const std::string& why) {
    coverage.covered = false;
    coverage.answered = false;
    coverage.note = std::string(NOTE_DAYBOOK_UNREADABLE) + " " + why;
    coverage.failure = std::move(failure);
    return coverage;
  };
  std::optional<tally::Outcome<std::vector<tally::DaybookEntry>>> read;
  try {
    read = client.daybook(range->from, range->to);
  } catch (const tally::TallyError& error) {
    return not_checked(error.what(), error.what());
  }
  if (!read->answered()) return not_checked(tally::tally_words(*read), tally::no_answer_text(*read));
  const std::vector<tally::DaybookEntry>& vouchers = read->answer();
  coverage.keys = daybook_keys(vouchers);
  std::optional<DateRange> shown = daybook_span(vouchers);
  if (shown && (range->to < shown->from || range->from > shown->to)) {
    coverage.covered = false;
    coverage.note = period_hides_note(*shown, *range);
  }
  return coverage;
}

}  // namespace ov::pipeline
