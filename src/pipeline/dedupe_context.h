#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store.h"
#include "pipeline/dedupe.h"
#include "tally/tally_client.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// The notes that tell the user why TallyPrime's vouchers were not compared with a statement.
inline constexpr std::string_view NOTE_TALLY_NOT_CONNECTED = "Tally is not connected, so duplicates were not checked.";
inline constexpr std::string_view NOTE_DAYBOOK_UNREADABLE =
    "Tally's vouchers could not be read, so duplicates were not checked.";

// A period of Tally dates, YYYYMMDD.
struct DateRange {
  std::string from;
  std::string to;
};

// Whether the Day Book check could cover a statement: TallyPrime's keys for the period, and
// when it could not, a note for the user.
struct DedupeCoverage {
  KeySet keys;
  bool covered = true;
  std::string note;  // "" when covered
  // False when TallyPrime did not answer the Day Book read (a refusal, a reply that could not
  // be read, a failed request): the check was not done, and rows must not be sent as new.
  bool answered = true;
  std::string failure;  // then TallyPrime's words, or what was wrong with its reply or the request
};

// Where a row of the review grid was found already: "tally", "local", "batch", or "" when new.
inline constexpr std::string_view FOUND_IN_TALLY = "tally";
inline constexpr std::string_view FOUND_SENT_BEFORE = "local";
inline constexpr std::string_view FOUND_IN_STATEMENT = "batch";
struct DuplicateMark {
  std::string source;
  std::string when;  // for "local", the time the row was recorded as sent
};

// The earliest and the latest `date` among the rows that have one (as text, which for
// YYYYMMDD is date order); none when no row has a date.
std::optional<DateRange> date_range(const std::vector<voucher::Transaction>& rows);

// DD-MM-YYYY for an eight-digit YYYYMMDD text, any other text unchanged, "" for none.
std::string fmt_display_date(std::optional<std::string_view> text);

// The stored form of a key: its three parts joined with "|".
std::string fingerprint(const DuplicateKey& key);

// The names the store keeps records under that name `company` in another spelling or the same
// (trimmed, any letter case), `company` itself first. TallyPrime matches company names so, and
// records made under a selection's own spelling must still count.
std::vector<std::string> spellings_in_store(const app::Store& store, const std::string& company);

// The company's local import record, under every spelling of its name: fingerprint -> the
// time it was recorded as sent.
app::ImportedKeys local_imported(const app::Store& store, const std::string& company);

// Reads TallyPrime's Day Book for `range` and tells whether it covers the statement. No range:
// nothing to compare, covered. A gateway failure, a refusal or an unreadable reply: no keys,
// not covered, not answered, with the reason in `failure`. A Day Book that cannot
// cover it (daybook_gap_note): its keys, not covered, with that note; `own_record_whole`
// says whether the connector's own record still holds every row it sent of those dates.
DedupeCoverage dedupe_context(tally::TallyClient& client, const std::optional<DateRange>& range,
                              bool own_record_whole = true);

// Why a Day Book's answer cannot cover a statement dated `statement`, or nothing when it can.
// TallyPrime answers for its current period only, whatever dates are asked: no dated voucher
// at all may be a period that holds none or one that lies elsewhere, and vouchers that all lie
// after the statement ends or before it begins are another period's. The note says what the
// connector's own record still catches.
std::optional<std::string> daybook_gap_note(const std::vector<tally::DaybookEntry>& vouchers, const DateRange& statement,
                                            bool own_record_whole);

// Whether the connector's own record of the company (every spelling) still holds every
// fingerprint of `range`'s dates that it recorded: none of them was trimmed at the cap.
bool own_record_covers(const app::Store& store, const std::string& company, const std::optional<DateRange>& range);

// For the review grid, one mark per row in order: a valid row is a duplicate from "tally" when
// its key is among `daybook`, else from "local" when its fingerprint is in `local`, else from
// "batch" when its key equals that of an earlier valid row that is not a duplicate itself.
// Invalid rows get an empty mark.
std::vector<DuplicateMark> duplicate_marks(const std::vector<voucher::Transaction>& rows, const KeySet& daybook,
                                           const app::ImportedKeys& local);

// The keys an import leaves out: with `skip_duplicates`, the Day Book's plus those of `rows`
// whose fingerprint is in the local import record; without, none (identical rows within the
// statement are still collapsed by split_new_and_duplicate).
KeySet import_known_keys(const std::vector<voucher::Transaction>& rows, const KeySet& daybook,
                         const app::ImportedKeys& local, bool skip_duplicates);

}  // namespace ov::pipeline
