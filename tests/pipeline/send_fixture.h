#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/store.h"
#include "app/temp_folder.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/send.h"
#include "pipeline/send_records.h"
#include "tally/tally_client.h"
#include "util/clock.h"
#include "tools/tally_sim/tally_sim.h"
#include "voucher/envelopes.h"
#include "voucher/transaction.h"

namespace ov::pipeline::testing {

inline constexpr const char* kCompany = "Shah Traders";
inline constexpr const char* kBank = "HDFC Bank";

// One company whose period covers the statements below, with a bank ledger and two parties.
inline Json send_books() {
  return sim::one_company_fixture(kCompany,
                                  {{{"name", kBank}, {"parent", "Bank Accounts"}},
                                   {{"name", "Acme Traders"}, {"parent", "Sundry Creditors"}},
                                   {{"name", "Bank Charges"}, {"parent", "Indirect Expenses"}}},
                                  Json::array(), "20230401");
}

// `count` valid statement rows of distinct keys, dated through May 2024, stamped with remote
// ids and mapped to existing ledgers.
inline std::vector<voucher::Transaction> statement_rows(int count) {
  std::vector<voucher::Transaction> rows;
  for (int i = 0; i < count; ++i) {
    voucher::Transaction t;
    t.index = i;
    char date[16];
    std::snprintf(date, sizeof date, "202405%02d", 1 + i % 28);
    t.raw_date = date;
    t.date = date;
    t.narration = "NEFT/ROW " + std::to_string(i + 1);
    t.amount = 100.0 + i;
    t.is_debit = i % 2 == 0;
    t.valid = true;
    t.ledger = i % 2 == 0 ? "Acme Traders" : "Bank Charges";
    rows.push_back(t);
  }
  static const util::SystemClock clock;
  stamp_remote_ids(rows, clock);
  return rows;
}

// A simulator, a store in a fresh folder (also the application-data folder, so diagnostics
// copies stay inside it), the system's clock, and the callbacks an import gives the pipeline.
class SendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The books go in before the simulator starts, so even the first request finds the company.
    sim_.load_fixture(send_books());
    sim_.start();
    store_.emplace(folder_ / "state.json");
  }

  tally::TallyClient client() { return tally::TallyClient("127.0.0.1", sim_.port(), 30.0, kCompany); }
  app::Store& store() { return *store_; }

  static std::string build(const std::vector<voucher::Transaction>& rows) {
    return voucher::build_import_envelope(rows, kCompany, kBank);
  }
  static app::ParkedRecord park(const voucher::Transaction& row) { return book_row(row, kBank, "Account Holder"); }

  SendResult send(const std::vector<voucher::Transaction>& rows, const SendHooks* hooks = nullptr,
                  const std::optional<MastersRequest>& masters = std::nullopt) {
    auto tally = client();
    return send_in_batches(tally, store(), kCompany, SendSetting{clock_, diagnostics()}, rows, masters, build, park,
                           std::nullopt, BATCH_SIZE, hooks);
  }
  std::filesystem::path diagnostics() const { return diagnostics_dir(folder_.path()); }

  // Hooks that give TallyPrime `fault` once the first batch is recorded: the second meets it.
  SendHooks fault_after_first_batch(const sim::Fault& fault) {
    SendHooks hooks;
    hooks.after_record = [this, fault](int batch) {
      if (batch == 1) sim_.set_fault(fault);
    };
    return hooks;
  }

  // Sends 60 rows; TallyPrime drops the connection ten vouchers into the second batch and
  // stays away, so that batch of 25 stays parked, 10 of them in the books.
  void leave_a_batch_parked() {
    SendHooks hooks = fault_after_first_batch(sim::Fault::crash_mid_batch(10));
    hooks.after_failed_post = [&](int) { sim_.set_fault(sim::Fault::port_closed()); };
    send(statement_rows(60), &hooks);
    ASSERT_EQ(store().pending_imports(kCompany).size(), 25u);
  }

  int vouchers_in_books() { return static_cast<int>(sim_.books(kCompany)["vouchers"].size()); }
  int imports_posted() { return sim_.count_requests(sim::RequestKind::import); }

  app::testing::TempFolder folder_;
  const util::SystemClock clock_{};
  sim::TallySimulator sim_;
  std::optional<app::Store> store_;
};

inline std::vector<std::string> codes(const std::vector<diagnosis::Issue>& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.code);
  return out;
}

}  // namespace ov::pipeline::testing
