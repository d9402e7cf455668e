#pragma once

#include <functional>
#include <optional>
#include <string>

#include "jobs/books_surroundings.h"
#include "tally/tally_client.h"

namespace ov::jobs::testing {

// The books jobs' surroundings over one simulated company: the connection check asks the
// gateway, lists are read straight from it, and what the job tells is counted.
class BooksAround final : public BooksSurroundings {
 public:
  BooksAround(int port, std::string company) : port_(port), company_(std::move(company)) {}

  std::optional<std::string> reach() override {
    if (!client_for("").ping()) return std::nullopt;
    if (after_reach) after_reach();
    return company_;
  }
  tally::TallyClient client_for(const std::string& company) override {
    return tally::TallyClient("127.0.0.1", port_, 30.0, company);
  }
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers_now(tally::TallyClient& client) override {
    return client.list_ledgers();
  }
  void ledgers_changed() override { ++ledger_changes; }
  void books_changed() override { ++book_changes; }
  void holding_tally(const std::function<void()>& work) override {
    ++sections;
    work();
  }

  // Runs right after a connection check that TallyPrime answered: where a test changes what
  // TallyPrime does with the job's own requests.
  std::function<void()> after_reach;
  int ledger_changes = 0;
  int book_changes = 0;
  int sections = 0;

 private:
  int port_;
  std::string company_;
};

}  // namespace ov::jobs::testing
