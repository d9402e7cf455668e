#include "pipeline/dedupe_context.h"

#include <algorithm>

#include "pipeline/text_fold.h"

namespace ov::pipeline {
namespace {

constexpr std::string_view kEnDash = "\u2013";

// What the connector's own record adds to a Day Book that cannot cover a statement.
std::string own_record_words(bool own_record_whole) {
  return own_record_whole
             ? " This connector still blocks anything it has sent before, so re-importing the same statement is "
               "safe \u2014 but vouchers you entered manually in Tally can't be detected."
             : " This connector's own record of what it sent keeps the latest 50,000 rows per company and no longer "
               "holds every row of these dates, so rows it sent long ago may not be recognised either.";
}

constexpr std::string_view kFullCheckWords =
    " For a full check: in TallyPrime press Alt+F2, set the period to cover the statement dates, then click "
    "Re-check.";

// "DD-MM-YYYY–DD-MM-YYYY", as the notes show a span of dates.
std::string span_words(const DateRange& span) {
  std::string words = fmt_display_date(span.from);
  words += kEnDash;
  words += fmt_display_date(span.to);
  return words;
}

// A note on what TallyPrime's current period hides, with what still protects the user and how
// to have the whole statement checked.
std::string with_advice(std::string note, bool own_record_whole) {
  note += own_record_words(own_record_whole);
  note += kFullCheckWords;
  return note;
}

std::string period_hides_note(const DateRange& shown, const DateRange& statement, bool own_record_whole) {
  return with_advice("TallyPrime is currently showing only " + span_words(shown) + ", but this statement covers " +
                         span_words(statement) +
                         ". Tally answers queries for its current period only, so it can't confirm what already "
                         "exists in those months.",
                     own_record_whole);
}

// TallyPrime showed no voucher at all: its current period may hold none, or lie elsewhere.
std::string nothing_shown_note(const DateRange& statement, bool own_record_whole) {
  return with_advice("TallyPrime showed no vouchers for " + span_words(statement) +
                         ". Tally answers queries for its current period only, so when that period doesn't cover "
                         "these dates it can't confirm what already exists in those months.",
                     own_record_whole);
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

DedupeCoverage dedupe_context(tally::TallyClient& client, const std::optional<DateRange>& range,
                              bool own_record_whole) {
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
  if (std::optional<std::string> gap = daybook_gap_note(vouchers, *range, own_record_whole)) {
    coverage.covered = false;
    coverage.note = std::move(*gap);
  }
  return coverage;
}

std::optional<std::string> daybook_gap_note(const std::vector<tally::DaybookEntry>& vouchers, const DateRange& statement,
                                            bool own_record_whole) {
  const std::optional<DateRange> shown = daybook_span(vouchers);
  if (!shown) return nothing_shown_note(statement, own_record_whole);
  if (statement.to < shown->from || statement.from > shown->to)
    return period_hides_note(*shown, statement, own_record_whole);
  return std::nullopt;
}

bool own_record_covers(const app::Store& store, const std::string& company, const std::optional<DateRange>& range) {
  if (!range) return true;
  for (const std::string& name : spellings_in_store(store, company)) {
    const std::optional<app::Store::DateSpan> trimmed = store.trimmed_fingerprints(name);
    if (trimmed && !(range->to < trimmed->from || range->from > trimmed->to)) return false;
  }
  return true;
}

}  // namespace ov::pipeline
