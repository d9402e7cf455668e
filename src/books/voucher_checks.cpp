#include "books/voucher_checks.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "books/dates.h"
#include "tally/xml_escape.h"
#include "util/money.h"
#include "util/text.h"

namespace ov::books {
namespace {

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

bool differs_from_record(const tally::ExportedVoucher& voucher, const RecordedShape& r) {
  if (voucher.date() != r.date) return true;
  const std::optional<double> bank_amount = voucher.bank_amount(r.bank_ledger);
  if (!bank_amount) return true;
  const double expected = r.is_debit ? r.amount : -r.amount;  // positive: money out of the bank
  if (*bank_amount != util::round_paise(expected)) return true;
  const std::vector<std::string> parties = voucher.party_names(r.bank_ledger);
  if (parties.size() != 1) return true;
  return !r.ledger.empty() && lower(parties.front()) != lower(r.ledger);
}

ChangeTarget change_target(const tally::ExportedVoucher& voucher, const VoucherChange& c) {
  ChangeTarget t;
  t.date = c.new_date.value_or(c.date);
  t.before = voucher.bankers_dates();
  if (c.remove) return t;
  if (c.narration) {
    t.narration = tally::clean_text(*c.narration);
  } else if (c.find_text) {
    t.narration = tally::clean_text(replaced_all(voucher.narration(), *c.find_text, c.replace_text));
  }
  return t;
}

std::optional<std::string> field_problem(const tally::ExportedVoucher& voucher, const VoucherChange& c,
                                         const ChangeTarget& t) {
  if (c.remove) return std::nullopt;
  for (const std::string& bank : c.bank_lines)
    if (!voucher.has_bank_line(bank)) return no_bank_line(bank);
  for (const BankDate& d : c.bankers_dates) {
    if (!voucher.bankers_date(d.bank)) return no_bank_line(d.bank);
    if (!d.target.empty() && d.target < t.date)
      return "The bank date " + display_date(d.target) + " is before the voucher's date " + display_date(t.date) + ".";
  }
  if (c.ledger) {
    if (!voucher.has_bank_line(c.ledger_bank)) return no_bank_line(c.ledger_bank);
    if (lower(*c.ledger) == lower(c.ledger_bank))
      return "The other ledger cannot be the bank ledger " + c.ledger_bank + " itself.";
    const size_t parties = voucher.party_names(c.ledger_bank).size();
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

std::optional<std::string> mismatch(const tally::ExportedVoucher& v, const VoucherChange& c, const ChangeTarget& t) {
  std::map<std::string, std::string> wanted = t.before;  // dates not asked to change stay
  for (const BankDate& d : c.bankers_dates) wanted[d.bank] = d.target;
  for (const auto& [bank, target] : wanted) {
    const std::optional<std::string> read = v.bankers_date(bank);
    if (read != target) return bank_date_not_stored(read);
  }
  if (v.date() != t.date) return kNewDate;
  if (t.narration && v.narration() != util::trim(*t.narration)) return kParticulars;
  if (c.voucher_type && lower(v.voucher_type()) != lower(tally::clean_text(*c.voucher_type)))
    return kVoucherType;
  if (c.ledger) {
    const std::vector<std::string> parties = v.party_names(c.ledger_bank);
    if (parties.size() != 1 || lower(parties.front()) != lower(tally::clean_text(*c.ledger)))
      return ledger_not_stored(parties);
  }
  return std::nullopt;
}

}  // namespace ov::books
