#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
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
  // Ends the open store, as its process would; the next store() loads the files anew.
  void close() { store_.reset(); }
  // A new store loaded from the file as it is now.
  Store& reopen() {
    store_.reset();
    return store();
  }
  // state.json once the open store compacted its journal into it: what an older version reads.
  // Without the member each fold stamps with its time (that a journal follows the file).
  std::string file_text() {
    if (store_) {
      EXPECT_TRUE(store_->compact()) << store_->save_error();
    }
    static const std::regex stamp(R"(, "journal": \{"since": "\d{14}"\})");
    return std::regex_replace(read_text(file()), stamp, "");
  }
  std::filesystem::path journal() const { return tmp_ / "state.journal"; }
  // A state.json written by hand, as an older version leaves it: without a journal.
  void write_file(const std::string& text) const {
    std::filesystem::remove(journal());
    write_text(file(), text);
  }

  TempFolder tmp_;

 private:
  std::unique_ptr<Store> store_;
};

// A voucher record: Rent, 100.00 on 05-01-2024, as the send pipeline records one.
inline VoucherRecord voucher(const std::string& remote_id, const std::string& narration = "Rent",
                             double amount = 100.0) {
  VoucherRecord r;
  r.remote_id = remote_id;
  r.date = "20240105";
  r.narration = narration;
  r.amount = amount;
  r.is_debit = true;
  r.ledger = "Rent";
  r.voucher_type = "Payment";
  r.bank_ledger = "HDFC Bank";
  r.account_holder = "Ana Rao";
  r.imported_at = "05-01-2024 10:30";
  return r;
}

// A parked record of the same voucher.
inline ParkedRecord parked(const std::string& remote_id) {
  ParkedRecord r;
  static_cast<VoucherFields&>(r) = voucher(remote_id);
  r.fingerprint = "20240105|100.00|RENT";
  return r;
}

}  // namespace ov::app::testing
