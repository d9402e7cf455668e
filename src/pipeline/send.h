#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/store.h"
#include "diagnosis/diagnose.h"
#include "pipeline/progress.h"
#include "tally/tally_client.h"
#include "tally/tally_error.h"
#include "util/clock.h"
#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// Vouchers per import request: bounds the work one failure can leave unknown.
inline constexpr int BATCH_SIZE = 25;

// What a send did.
struct SendResult {
  int created = 0;         // vouchers confirmed to be in TallyPrime
  int sent = 0;            // vouchers in batches that TallyPrime answered
  int unconfirmed = 0;     // vouchers sent that stay parked: not confirmed yet, in or not
  int ledgers_created = 0;  // created count of the masters request (0 when there was none)
  std::vector<diagnosis::Issue> issues;
  bool stopped = false;    // the send stopped at a failure
  int batches = 0;         // number of the last batch TallyPrime answered
  int batches_total = 0;    // rows / batch size, rounded up
  // The remote ids of the vouchers counted in `created`: those TallyPrime confirmed.
  std::vector<std::string> confirmed_ids;

  // The members above but the ids, in order; issues in the window's form.
  Json to_json() const;
};

// The ledgers a send creates before its vouchers: the import envelope and how many it names.
struct MastersRequest {
  std::string xml;
  int ledgers = 0;
};

// What a send takes from the run besides TallyPrime and the records: the clock that stamps
// what it records, and the folder that keeps a copy of every request and reply
// (diagnostics_dir()).
struct SendSetting {
  const util::Clock& clock;
  std::filesystem::path diagnostics;
};

// The caller's parts of a send.
using BuildBatch = std::function<std::string(const std::vector<voucher::Transaction>& rows)>;  // import envelope
using BookRow = std::function<app::ParkedRecord(const voucher::Transaction& row)>;            // parked record

// Points inside the sending of one batch where a test can step in (e.g. to end the process);
// each gets the batch's number. Unset hooks cost nothing.
struct SendHooks {
  std::function<void(int batch)> after_park;    // parked and saved, not yet posted
  std::function<void(int batch)> after_post;    // TallyPrime answered, nothing recorded yet
  std::function<void(int batch)> after_record;  // recorded and cleared from the parked list, in one save
  std::function<void(int batch)> after_failed_post;  // the post failed; nothing explained or settled yet
};

// The one issue for a failed gateway request: the probe of TallyPrime's process for `port`
// (9000 when none) classified as unreachable; an issue without detail gets the error's message.
// `pids_before` are the process ids of TallyPrime before the send, to tell a crash from a hang.
// TallyPrime's process ages are read on `clock`.
diagnosis::Issue explain_failure(const tally::TallyError& error, const util::Clock& clock, bool during_import = false,
                                 const std::optional<std::vector<std::uint32_t>>& pids_before = std::nullopt,
                                 std::optional<int> port = std::nullopt);

// Whether TallyPrime answers the quick company question.
struct ConnectionCheck {
  bool ok = false;                        // TallyPrime replied, whatever its reply was
  std::vector<diagnosis::Issue> issues;   // the explain_failure issue when not ok
  // What its reply said; a refusal or an unreadable reply leaves the company in front unknown.
  tally::Outcome<std::optional<std::string>> in_front{std::optional<std::string>{}};
  std::optional<std::string> company;     // the company in front, none when none is open or unknown
};
ConnectionCheck connection_check(tally::TallyClient& client, const util::Clock& clock);

// The company an import goes to, and what stands in its way.
struct CompanyCheck {
  std::vector<diagnosis::Issue> issues;
  // The name as TallyPrime's list spells it when `selected` is among the loaded companies, else
  // `selected`; `current` (or "") when nothing is selected. The store keys records by it.
  std::string company;
};

// "COMPANIES_NOT_READ" when the company in front (`current`) or the list of loaded companies
// came back refused or unreadable: which company is open is then unknown, never "none"; the
// explain_failure issue when the list failed to arrive; "NO_COMPANY" when TallyPrime lists no
// company and none is current; "COMPANY_NOT_OPEN" when `selected` (non-empty) is not among
// the loaded companies (trimmed, any letter case); else no issue.
CompanyCheck company_checks(tally::TallyClient& client, const std::string& selected,
                            const tally::Outcome<std::optional<std::string>>& current, const util::Clock& clock);

// The COMPANIES_NOT_READ issue for a company read that gave no answer, with TallyPrime's words
// or what was wrong with its reply as the detail.
template <typename T>
diagnosis::Issue companies_not_read(const tally::Outcome<T>& read) {
  return diagnosis::issue("COMPANIES_NOT_READ", {.detail = tally::tally_words(read)});
}

// "STORE_NOT_SAVING" with the failed write's error as its detail.
diagnosis::Issue store_not_saving(const app::SaveStatus& failed);

// Settles the company's parked records from an interrupted send, under every spelling of its
// name the store holds: asks TallyPrime which of their remote ids it holds, and records those
// and clears every parked record in one save.
// Returns no issue when nothing was parked, else "PARTIAL_IMPORT" or "NOTHING_LANDED"; when
// TallyPrime cannot be asked or its register read gives no answer (refused, unreadable),
// "IMPORT_UNVERIFIED" with the reason as detail and the records stay parked; when the save
// fails, "STORE_NOT_SAVING" as well, and the file keeps them parked. Must run before anything
// new is sent to the company. The records are stamped on `clock`; `progress`, when given, is
// told when it asks TallyPrime.
std::vector<diagnosis::Issue> settle_pending(tally::TallyClient& client, app::Store& store,
                                             const std::string& company, const util::Clock& clock,
                                             ProgressRecord* progress = nullptr);

// Posts `masters` first when given (never parked; fewer ledgers created than it names, or any
// refusal, stops the send before a voucher goes), then `to_import` in order in batches of
// `batch_size`: each batch is parked (saved), posted, and when confirmed recorded and cleared in
// one save. A batch whose park does not reach the disk is not posted, and a confirmed batch
// whose record does not reach it stops the send, the file keeping it parked (both with
// "STORE_NOT_SAVING"). A batch TallyPrime does not confirm in full is read back by remote id,
// its landed records recorded, and the send stops there; a read-back without an answer (a
// refusal, an unreadable reply) leaves the batch parked with "IMPORT_UNVERIFIED". A batch whose
// request fails is settled at once when TallyPrime answers again, else left parked. Failures become issues in the
// result; it throws only what the callbacks throw. `progress`, when given, follows the stages
// and the vouchers confirmed.
SendResult send_in_batches(tally::TallyClient& client, app::Store& store, const std::string& company,
                           const SendSetting& setting, const std::vector<voucher::Transaction>& to_import,
                           const std::optional<MastersRequest>& masters, const BuildBatch& build_batch,
                           const BookRow& book_row,
                           const std::optional<std::vector<std::uint32_t>>& pids_before = std::nullopt,
                           int batch_size = BATCH_SIZE, const SendHooks* hooks = nullptr,
                           ProgressRecord* progress = nullptr);

}  // namespace ov::pipeline
