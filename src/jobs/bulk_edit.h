#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/save_status.h"
#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/bulk_plan.h"
#include "jobs/books_surroundings.h"

namespace ov::jobs {

// What a bulk edit of the connector's vouchers is given.
struct VoucherEditInput {
  std::vector<std::string> remote_ids;  // as chosen: trimmed here, empty and repeated ones dropped
  std::optional<std::string> date;      // the new date as typed, in any form the connector reads
  books::VoucherBulkEdit edit;          // its date is the job's to fill from `date`
  bool preview = false;                 // say what would change, change nothing
};

// Why a bulk edit was refused before anything was posted.
enum class VoucherEditRefusal {
  nothing_selected,  // no remote id
  unreadable_date,   // `date` is no date the connector reads
  unreachable,       // the connection check found TallyPrime not answering
  not_in_book,       // none of the ids is in the company's book of what the connector sent
  ledgers_unread,    // TallyPrime did not give its ledger list (`detail`: why)
  unknown_ledger,    // the company has no ledger of the name asked for, in any letter case
};

struct VoucherEditRefused {
  VoucherEditRefusal why = VoucherEditRefusal::nothing_selected;
  // The date as typed, TallyPrime's or the gateway's words, or the ledger's name.
  std::string detail;
};

// What became of one chosen voucher.
enum class VoucherFate {
  changed,      // the read-back shows every value asked for
  left,         // the edit changes nothing on it; `reason` says why
  not_changed,  // posted or checked, and not confirmed; `reason` holds TallyPrime's or the
                // check's words, "" when neither said anything
};

struct EditedVoucher {
  std::string remote_id;
  VoucherFate fate = VoucherFate::not_changed;
  std::string reason;
};

struct VoucherEditOutcome {
  std::optional<VoucherEditRefused> refused;  // when set, nothing below was done
  std::string company;                        // the company edited
  std::vector<books::PlannedEdit> plan;       // one per chosen voucher, in order
  // The rest for an edit made, not a preview:
  std::vector<EditedVoucher> vouchers;  // one per chosen voucher, in order
  books::VoucherBulkRun run;            // TallyPrime's counts, words and the verified patches
  app::SaveStatus saved;                // of the records patched with what was verified
};

// A bulk edit of vouchers the connector sent: checks the ids against its book, the ledger
// asked for against TallyPrime's list, plans each voucher's change and, unless a preview,
// alters those that change as TallyPrime holds them and reads them back; only a voucher the
// read-back confirms counts as changed and patches its record. Takes the busy lock for its
// exchanges with TallyPrime only (around.holding_tally); the caller holds nothing.
VoucherEditOutcome edit_vouchers(app::Store& store, BooksSurroundings& around, VoucherEditInput input);

}  // namespace ov::jobs
