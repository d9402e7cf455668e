#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/save_status.h"
#include "app/store.h"
#include "books/book_vouchers.h"
#include "tally/tally_client.h"

namespace ov::jobs {

// Which import to undo, and how far.
struct UndoInput {
  std::string stamp;     // "OVC-" + the fourteen digits every remote id of the import starts with
  bool dry_run = false;  // read and tell only: nothing is deleted, nothing forgotten
};

// What the undo runs with: TallyPrime for `company` and the connector's records of it.
struct UndoContext {
  tally::TallyClient& client;
  app::Store& store;
  std::string company;
};

enum class UndoEnd {
  not_in_book,  // the company's records hold no voucher of that import: nothing was asked
  ran,          // TallyPrime was asked; `vouchers` says what became of each
};

struct UndoOutcome {
  UndoEnd end = UndoEnd::not_in_book;
  // One per voucher record of the import, in record order: gone (deleted now or before, or
  // in a dry run: would go) or left with the reason.
  std::vector<books::UndoneVoucher> vouchers;
  // The gateway failure or the unanswered read that ended the deleting early.
  std::optional<std::string> gateway_error;
  app::SaveStatus saved;  // of forgetting the gone vouchers; fine when nothing was written

  size_t gone() const;
};

// Deletes the import's vouchers from TallyPrime by remote id, verified by reading the books
// back, then forgets the records and fingerprints of those gone, so their statement rows can
// be imported again. A voucher changed in TallyPrime since it was sent stays, and says why.
// The caller holds the busy lock around it.
UndoOutcome undo_import(const UndoContext& context, const UndoInput& input);

}  // namespace ov::jobs
