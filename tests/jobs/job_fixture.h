#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/import.h"
#include "pipeline/send_fixture.h"

namespace ov::jobs::fixtures {

// Reads the lists straight from TallyPrime and notes what the job told it.
class Recorded final : public ImportSurroundings {
 public:
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) override {
    return client.list_ledgers();
  }
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) override {
    return client.list_voucher_types();
  }
  void tally_reached(const tally::TallyClient&, const std::optional<std::string>& company) override {
    reached = company.value_or("");
  }
  void ledgers_changed() override { ++ledger_changes; }
  void books_changed() override { ++book_changes; }

  std::string reached;
  int ledger_changes = 0;
  int book_changes = 0;
};

}  // namespace ov::jobs::fixtures
