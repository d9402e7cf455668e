/*
 * Makes the pipeline benchmarks' input from fixed random seeds, so that repeated runs with the
 * same build measure the same data. The ledger list comes first and is handed to the row maker,
 * which works upper-cased ledger names into about 70% of the narrations and invented names into
 * the rest. Each call starts its own generator, so equal arguments give equal results.
 */
#include "bench_data.h"

#include <random>

namespace ov::pipeline::bench {
namespace {

const char* const kSyllables[] = {"ka", "ri", "mo", "sha", "ven", "tor", "lu", "dan", "pe", "xi",
                                  "bra", "ngo", "el", "qui", "sun", "rav", "ji", "om", "tek", "zu"};
const char* const kSuffixes[] = {"Traders", "Enterprises", "Pvt Ltd", "& Sons", "Industries", "Agencies",
                                 "Stores", "Logistics", "Exports", "Foods"};
const char* const kGeneric[] = {"Cash", "Bank Charges", "Misc Expenses", "Sales", "Purchase", "Rent",
                                "Salary", "Test Bank", "Savings Account", "ABC"};
// Narration shapes: a prefix, then the party, then a reference number.
const char* const kPrefixes[] = {"NEFT/", "UPI/PAYMENT/", "IMPS-", "RTGS ", "POS/", "CHQ DEP ", "BY TRANSFER ",
                                 "INB BILL "};

std::string word(std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kSyllables) - 1);
  std::uniform_int_distribution<int> length(2, 4);
  std::string w;
  for (int i = length(rng); i > 0; --i) w += kSyllables[pick(rng)];
  // The syllables are all lower-case ASCII and at least two are joined, so the first character
  // exists and this shift capitalises it: "ka" and "ri" give "Kari".
  w[0] = char(w[0] - 'a' + 'A');
  return w;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace

std::vector<std::string> company_ledgers(int count) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> suffix(0, std::size(kSuffixes) - 1);
  // The ten generic names always come first, so a count below ten still returns all ten.
  std::vector<std::string> ledgers(std::begin(kGeneric), std::end(kGeneric));
  while (static_cast<int>(ledgers.size()) < count) ledgers.push_back(word(rng) + " " + word(rng) + " " + kSuffixes[suffix(rng)]);
  return ledgers;
}

std::vector<voucher::Transaction> statement_rows(int count, const std::vector<std::string>& ledgers) {
  std::mt19937 rng(11);
  // Needs at least one ledger, because the upper bound is size() - 1.
  std::uniform_int_distribution<size_t> ledger(0, ledgers.size() - 1), prefix(0, std::size(kPrefixes) - 1);
  std::uniform_int_distribution<int> ref(100000, 999999), day(10, 28), month(10, 12), cents(100, 5000000);
  std::bernoulli_distribution names_a_party(0.7), debit(0.6);
  std::vector<voucher::Transaction> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string party = names_a_party(rng) ? upper(ledgers[ledger(rng)]) : upper(word(rng) + " " + word(rng));
    voucher::Transaction t;
    t.index = i;
    // Months 10 to 12 and days 10 to 28 have two digits without padding, so the date is always
    // eight characters long, as in 20241015.
    t.date = "2024" + std::to_string(month(rng)) + std::to_string(day(rng));
    t.narration = kPrefixes[prefix(rng)] + party + "/REF " + std::to_string(ref(rng));
    // Drawn as whole cents, so amounts run from 1.00 to 50000.00.
    t.amount = cents(rng) / 100.0;
    t.is_debit = debit(rng);
    t.valid = true;
    rows.push_back(std::move(t));
  }
  return rows;
}

}  // namespace ov::pipeline::bench
