#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/save_status.h"
#include "app/store.h"
#include "books/book_vouchers.h"
#include "jobs/books_surroundings.h"
#include "tally/tally_client.h"

namespace ov::jobs {

// Which import to undo, and how far.
struct UndoInput {
  std::string stamp;     // "OVC-" + the fourteen digits every remote id of the import starts with
  bool dry_run = false;  // read and tell only: nothing is deleted, nothing forgotten
  // Of the ledgers the import created, those the user chose to have deleted once its vouchers
  // are gone (any letter case). A name the import did not create is never deleted.
  std::vector<std::string> delete_ledgers;
};

// Why an undo was refused before TallyPrime was asked to delete anything.
enum class UndoRefusal {
  no_import,    // the stamp is not the shape of an import's
  unreachable,  // the connection check found TallyPrime not answering
  not_in_book,  // the company's records hold no voucher of that import
};

// What became of a ledger the import created. Only `deletable` (a dry run) and `deleted` say
// that nothing else uses it; every other fate leaves it in TallyPrime.
enum class LedgerFate {
  deletable,        // dry run: no voucher left would use it and it has no opening balance
  deleted,          // gone: TallyPrime's ledgers, read back, no longer hold it
  not_chosen,       // unused, kept as the user chose
  in_use,           // `vouchers` vouchers still use it
  opening_balance,  // it has an opening balance in TallyPrime
  unknown,          // TallyPrime's books could not be read to tell (`tally_words` say why)
  refused,          // TallyPrime did not delete it (`tally_words`: its reason, "" for none)
  still_listed,     // TallyPrime answered the deletion, yet its ledgers still hold it
  unverified,       // TallyPrime answered the deletion; its ledgers could not be read back
  absent,           // TallyPrime has no ledger of that name any more: nothing to delete
};

struct LedgerOutcome {
  std::string name;  // as TallyPrime spells it, else as recorded
  LedgerFate fate = LedgerFate::unknown;
  int vouchers = 0;         // in_use: how many
  std::string tally_words;  // unknown, refused, unverified: TallyPrime's words or what was wrong
};

struct UndoOutcome {
  std::optional<UndoRefusal> refused;  // when set, nothing below was done
  std::string company;                 // the company whose import was undone
  // One per voucher record of the import, in record order: gone (deleted now or before, or
  // in a dry run: would go) or left with the reason.
  std::vector<books::UndoneVoucher> vouchers;
  // One per ledger the connector recorded as created by the import, in recorded order.
  std::vector<LedgerOutcome> ledgers;
  // The gateway failure or the unanswered read that ended the deleting of vouchers early.
  std::optional<std::string> gateway_error;
  app::SaveStatus saved;  // of the records' changes; fine when nothing was written

  size_t gone() const;
  // A deletion of a ledger was asked of TallyPrime (lists of ledgers read before are stale).
  bool ledgers_touched() const;
};

// Deletes the import's vouchers from TallyPrime by remote id, verified by reading the books
// back, then forgets the records and fingerprints of those gone, so their statement rows can
// be imported again. A voucher changed in TallyPrime since it was sent stays, and says why.
// Then, of the ledgers the import created, deletes those the input chose that TallyPrime's
// books, read whole, show unused (no voucher left names them, no opening balance), and reads
// the ledgers back to verify; a read that gives no answer keeps every ledger. A dry run reads
// and tells what would go. Takes the busy lock for its exchanges with TallyPrime only
// (around.holding_tally); the caller holds nothing.
UndoOutcome undo_import(app::Store& store, BooksSurroundings& around, const UndoInput& input);

}  // namespace ov::jobs
