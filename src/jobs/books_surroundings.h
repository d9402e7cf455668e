#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tally/outcome.h"
#include "tally/records.h"
#include "tally/tally_client.h"

namespace ov::jobs {

// What a job that edits the books already in TallyPrime reads besides TallyPrime's answers,
// and whom it tells what it changed: the window keeps the status of TallyPrime, cached master
// lists and views of the books.
class BooksSurroundings {
 public:
  virtual ~BooksSurroundings() = default;
  // The forced connection check every edit begins with: the company the edit then works on
  // ("" when neither selected nor in front), or none when TallyPrime did not answer.
  virtual std::optional<std::string> reach() = 0;
  // A client aimed at `company` by name, so its reads and the envelopes it posts reach the
  // same books.
  virtual tally::TallyClient client_for(const std::string& company) = 0;
  // TallyPrime's ledger list, read now through `client`: a list read before may lack a ledger
  // or hold its old group. Throws the client's TallyError.
  virtual tally::Outcome<std::vector<tally::LedgerEntry>> ledgers_now(tally::TallyClient& client) = 0;
  // Ledgers may have been created, renamed or moved: a list read before is stale.
  virtual void ledgers_changed() = 0;
  // Vouchers or the ledgers they name may have changed: views of the books are stale.
  virtual void books_changed() = 0;
  // Runs `work`, the edit's exchanges with TallyPrime, in the order every job keeps with
  // TallyPrime (the busy lock); the job runs nothing else inside it.
  virtual void holding_tally(const std::function<void()>& work) = 0;
};

}  // namespace ov::jobs
