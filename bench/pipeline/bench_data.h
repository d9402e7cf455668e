#pragma once

#include <string>
#include <vector>

#include "voucher/transaction.h"

namespace ov::pipeline::bench {

// A company's ledger list: mostly distinctive party names, some generic or short ones.
std::vector<std::string> company_ledgers(int count);

// Valid statement rows over about a year, many of whose narrations name one of `ledgers`.
std::vector<voucher::Transaction> statement_rows(int count, const std::vector<std::string>& ledgers);

}  // namespace ov::pipeline::bench
