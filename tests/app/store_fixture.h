#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/store.h"
#include "temp_folder.h"
#include "util/json.h"

namespace ov::app::testing {

// A store on a state file in a fresh folder, reopened at will to see what the file kept.
class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return tmp_ / "state.json"; }
  std::filesystem::path temp_file() const { return tmp_ / "state.json.tmp"; }
  Store& store() {
    if (!store_) store_ = std::make_unique<Store>(file());
    return *store_;
  }
  // A new store loaded from the file as it is now.
  Store& reopen() {
    store_.reset();
    return store();
  }
  std::string file_text() const { return read_text(file()); }
  void write_file(const std::string& text) const { write_text(file(), text); }

  TempFolder tmp_;

 private:
  std::unique_ptr<Store> store_;
};

// A voucher record with its fields in the documented order.
inline Json voucher(const std::string& remote_id, const std::string& narration = "Rent", double amount = 100.0) {
  return Json{{"remoteId", remote_id}, {"date", "20240105"},      {"narration", narration},
              {"amount", amount},      {"isDebit", true},         {"ledger", "Rent"},
              {"voucherType", "Payment"}, {"bankLedger", "HDFC Bank"}, {"accountHolder", "Ana Rao"},
              {"importedAt", "05-01-2024 10:30"}};
}

// A parked record: the voucher fields up to accountHolder, then the fingerprint.
inline Json parked(const std::string& remote_id) {
  Json r = voucher(remote_id);
  r.erase("importedAt");
  r["fingerprint"] = "20240105|100.00|RENT";
  return r;
}

}  // namespace ov::app::testing
