#pragma once

// A store at its caps for the benchmarks: the fingerprints and voucher records a company's
// imports leave behind, all distinct, with narrations as long as real statements carry.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/store.h"

namespace ov::bench {

// The `i`-th fingerprint, as the connector writes one (date, amount, folded narration).
inline std::string fingerprint(int i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "2024%02d%02d|%d.%02d|neft cr supplier payment ref %08d", 1 + i % 12, 1 + i % 28,
                100 + i * 7 % 900000, i % 100, i);
  return buf;
}

// The `i`-th voucher record, sent from `bank_ledger`.
inline app::VoucherRecord voucher_record(int i, const std::string& bank_ledger) {
  char id[64];
  std::snprintf(id, sizeof id, "OVC-20240105103000-%08x-%d", i * 2654435761u, i);
  app::VoucherRecord r;
  r.remote_id = id;
  r.date = "20240105";
  r.narration = "NEFT CR SUPPLIER PAYMENT REF " + std::to_string(10000000 + i) + " MUMBAI BRANCH";
  r.amount = 100 + (i * 7 % 900000) + (i % 100) / 100.0;
  r.is_debit = i % 3 == 0;
  r.ledger = "Sundry Creditors - Supplier " + std::to_string(i % 50);
  r.voucher_type = i % 3 == 0 ? "Payment" : "Receipt";
  r.bank_ledger = bank_ledger;
  r.account_holder = "Ana Rao Traders Private Limited";
  r.imported_at = "05-01-2024 10:30";
  return r;
}

// Fills `company` of `store` to MAX_IMPORTED fingerprints and MAX_VOUCHERS voucher records
// from `bank_ledger`; aborts when the store cannot save them.
inline void fill_to_caps(app::Store& store, const std::string& company, const std::string& bank_ledger) {
  std::vector<std::string> fingerprints;
  for (int i = 0; i < static_cast<int>(app::MAX_IMPORTED); ++i) fingerprints.push_back(fingerprint(i));
  if (!store.record_imports(company, fingerprints, "05-01-2024 10:30")) std::abort();
  std::vector<app::VoucherRecord> records;
  for (int i = 0; i < static_cast<int>(app::MAX_VOUCHERS); ++i) records.push_back(voucher_record(i, bank_ledger));
  if (!store.record_vouchers(company, records)) std::abort();
}

}  // namespace ov::bench
