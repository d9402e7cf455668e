#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "jobs/import.h"
#include "jobs/settle.h"
#include "jobs/tally_reach.h"

namespace ov::cli {

// Plain-text forms of the jobs' outcomes, for a person at a terminal or a log file, in the
// words the window uses for the same things.

// The review summary of a check of `statement` (the rows as read, invalid ones included):
// rows, rows to send, duplicates by where they were found, invalid rows with their reasons.
void print_check(std::ostream& out, const std::vector<voucher::Transaction>& statement, const jobs::ImportOutcome& checked);

// The outcome of an import: its message, what was created and skipped.
void print_import(std::ostream& out, const jobs::ImportOutcome& outcome);

// Every issue with its title, why, numbered steps and detail.
void print_issues(std::ostream& out, const std::vector<diagnosis::Issue>& issues);

// What the connector keeps for one company.
struct CompanyRecords {
  std::string name;
  size_t vouchers = 0;
  size_t fingerprints = 0;  // imported rows
  size_t parked = 0;
};

// What `status` tells.
struct StatusReport {
  jobs::TallyReach tally;
  std::string selected_company;  // "" for the one in front
  std::string state_file;
  std::string store_error;  // "" when saves succeed
  std::vector<CompanyRecords> companies;
};

// The status: TallyPrime, the company and what the connector keeps for it.
void print_status(std::ostream& out, const StatusReport& status);

// The one line that sums up a settle.
std::string settle_message(const jobs::SettleOutcome& outcome);

// The outcome of a settle.
void print_settle(std::ostream& out, const jobs::SettleOutcome& outcome);

}  // namespace ov::cli
