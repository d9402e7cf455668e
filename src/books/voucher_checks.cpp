#include "books/voucher_checks.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "books/dates.h"
#include "tally/amount.h"
#include "tally/voucher_element.h"
#include "tally/xml_escape.h"
#include "util/money.h"
#include "util/text.h"

namespace ov::books {
namespace {

using tally::voucher_field;

const std::string kParticulars = "Tally did not store the particulars.";
const std::string kVoucherType = "Tally did not store the voucher type.";
const std::string kNewDate = "Tally did not store the new date.";

std::string lower(std::string_view text) { return util::to_lower_ascii(util::trim(text)); }

std::string no_bank_line(const std::string& bank) { return "This voucher has no " + bank + " bank line."; }

std::string bank_date_not_stored(const std::optional<std::string>& read) {
  return "Tally did not store the bank date (it reads '" + read.value_or("") + "').";
}

std::string ledger_not_stored(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
  return "Tally did not store the ledger (it still reads " + (joined.empty() ? std::string("nothing") : joined) + ").";
}

std::string no_single_line(size_t lines, const std::string& bank) {
  return "This voucher has " + std::to_string(lines) + " ledger lines besides " + bank +
         ", so there is no single one to re-point. Change it in TallyPrime.";
}

std::string replaced_all(std::string text, const std::string& find, const std::string& replace) {
  if (find.empty()) return text;
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replace.size()))
    text.replace(at, find.size(), replace);
  return text;
}

}  // namespace

std::map<std::string, std::string> dated_bank_lines(pugi::xml_node voucher) {
  std::map<std::string, std::string> dated;
  for (pugi::xml_node line : tally::ledger_lines(voucher)) {
    const std::string bank = voucher_field(line, "LEDGERNAME");
    const std::string date = voucher_field(line.child("BANKALLOCATIONS.LIST"), "BANKERSDATE");
    if (!bank.empty() && !date.empty() && !dated.count(bank)) dated[bank] = date;
  }
  return dated;
}

bool differs_from_record(pugi::xml_node voucher, const RecordedShape& r) {
  if (voucher_field(voucher, "DATE") != r.date) return true;
  pugi::xml_node line = tally::bank_line(voucher, r.bank_ledger);
  if (!line) return true;
  const double expected = r.is_debit ? r.amount : -r.amount;  // positive: money out of the bank
  if (tally::amount(voucher_field(line, "AMOUNT")) != util::round_paise(expected)) return true;
  const std::vector<std::string> parties = tally::party_names(voucher, r.bank_ledger);
  if (parties.size() != 1) return true;
  return !r.ledger.empty() && lower(parties.front()) != lower(r.ledger);
}

ChangeTarget change_target(pugi::xml_node voucher, const VoucherChange& c) {
  ChangeTarget t;
  t.date = c.new_date.value_or(c.date);
  t.before = dated_bank_lines(voucher);
  if (c.remove) return t;
  if (c.narration) {
    t.narration = tally::clean_text(*c.narration);
  } else if (c.find_text) {
    t.narration = tally::clean_text(replaced_all(voucher_field(voucher, "NARRATION"), *c.find_text, c.replace_text));
  }
  return t;
}

std::optional<std::string> field_problem(pugi::xml_node voucher, const VoucherChange& c, const ChangeTarget& t) {
  if (c.remove) return std::nullopt;
  for (const std::string& bank : c.bank_lines)
    if (!tally::bank_line(voucher, bank)) return no_bank_line(bank);
  for (const BankDate& d : c.bankers_dates) {
    if (!tally::read_bankers_date(voucher, d.bank)) return no_bank_line(d.bank);
    if (!d.target.empty() && d.target < t.date)
      return "The bank date " + display_date(d.target) + " is before the voucher's date " + display_date(t.date) + ".";
  }
  if (c.ledger) {
    if (!tally::bank_line(voucher, c.ledger_bank)) return no_bank_line(c.ledger_bank);
    if (lower(*c.ledger) == lower(c.ledger_bank))
      return "The other ledger cannot be the bank ledger " + c.ledger_bank + " itself.";
    const size_t parties = tally::party_entries(voucher, c.ledger_bank).size();
    if (parties != 1) return no_single_line(parties, c.ledger_bank);
  }
  if (c.new_date) {
    for (const auto& [bank, date] : t.before) {
      std::string kept = date;
      for (const BankDate& d : c.bankers_dates)
        if (d.bank == bank) kept = d.target;
      if (!kept.empty() && kept < *c.new_date)
        return "The new date " + display_date(*c.new_date) + " is after the voucher's bank date " + display_date(kept) +
               " on " + bank + ".";
    }
  }
  return std::nullopt;
}

std::optional<std::string> mismatch(pugi::xml_node v, const VoucherChange& c, const ChangeTarget& t) {
  std::map<std::string, std::string> wanted = t.before;  // dates not asked to change stay
  for (const BankDate& d : c.bankers_dates) wanted[d.bank] = d.target;
  for (const auto& [bank, target] : wanted) {
    const std::optional<std::string> read = tally::read_bankers_date(v, bank);
    if (read != target) return bank_date_not_stored(read);
  }
  if (voucher_field(v, "DATE") != t.date) return kNewDate;
  if (t.narration && voucher_field(v, "NARRATION") != util::trim(*t.narration)) return kParticulars;
  if (c.voucher_type && lower(voucher_field(v, "VOUCHERTYPENAME")) != lower(tally::clean_text(*c.voucher_type)))
    return kVoucherType;
  if (c.ledger) {
    const std::vector<std::string> parties = tally::party_names(v, c.ledger_bank);
    if (parties.size() != 1 || lower(parties.front()) != lower(tally::clean_text(*c.ledger)))
      return ledger_not_stored(parties);
  }
  return std::nullopt;
}

}  // namespace ov::books
