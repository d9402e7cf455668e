// The diagnosis and the troubleshooter's fixes as jobs, against the gateway simulator: an
// interrupted send's parked vouchers are settled only when TallyPrime can say which landed,
// and a fix's change of port or company reaches the store and the window's caches.
#include "jobs/diagnose.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pipeline/send_fixture.h"

namespace ov::jobs {
namespace {

using pipeline::testing::codes;
using pipeline::testing::kCompany;

// The window's side, noted.
class Noted final : public TroubleshootSurroundings {
 public:
  int tally_port() override { return port; }
  void select_company(const std::string& name) override { selected = name; }
  void lists_stale() override { ++stale; }
  void tally_seen(bool reachable, const std::optional<std::string>&) override { seen = reachable; }

  int port = 0;
  std::optional<std::string> selected;
  int stale = 0;
  std::optional<bool> seen;
};

class DiagnoseJobTest : public pipeline::testing::SendFixture {
 protected:
  void SetUp() override {
    SendFixture::SetUp();
    around_.port = sim_.port();
  }

  TroubleshootContext context() { return {around_, store(), clock_, {.selected = kCompany, .version = "", .latest_version = "", .download_url = "", .api_base = ""}}; }
  size_t parked() { return store().pending_imports(kCompany).size(); }

  Noted around_;
};

// Settling on anything but TallyPrime's answer would clear the records of vouchers that are in
// the books, and the next send would post them again.
TEST_F(DiagnoseJobTest, ParkedVouchersStayUntilTallyPrimeCanSayWhichLanded) {
  leave_a_batch_parked();

  struct Case {
    const char* what;
    std::function<void()> make;
    bool reachable;
    const char* code;  // among the issues
  };
  const Case cases[] = {
      {"TallyPrime away", [&] { sim_.set_fault(sim::Fault::port_closed()); }, false, "GATEWAY_OFF"},
      {"the company not loaded", [&] { sim_.set_company_loaded(kCompany, false); }, true, "NO_COMPANY"},
      {"the register refused", [&] { sim_.set_fault(sim::Fault::refuse("desc_not_found", "Voucher Register")); }, true,
       "IMPORT_UNVERIFIED"},
      {"the register cut short", [&] { sim_.set_fault(sim::Fault::spoil_reply("cut", "Voucher Register")); }, true,
       "IMPORT_UNVERIFIED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clear_faults();
    sim_.set_company_loaded(kCompany, true);
    c.make();
    const DiagnoseOutcome outcome = diagnose(context());
    EXPECT_EQ(outcome.reachable, c.reachable);
    EXPECT_EQ(around_.seen, c.reachable) << "the status bar says what this check found";
    EXPECT_THAT(codes(outcome.issues), ::testing::Contains(c.code));
    EXPECT_EQ(parked(), 25u);
    if (!c.reachable) {
      ASSERT_TRUE(outcome.probe);
      EXPECT_EQ(outcome.probe->expected_port, sim_.port());
    }
  }

  sim_.clear_faults();
  sim_.set_company_loaded(kCompany, true);
  const DiagnoseOutcome settled = diagnose(context());
  EXPECT_TRUE(settled.reachable);
  EXPECT_EQ(settled.company, kCompany);
  EXPECT_EQ(settled.pending, 0u);
  EXPECT_EQ(codes(settled.issues), std::vector<std::string>{"PARTIAL_IMPORT"});
  EXPECT_EQ(store().vouchers(kCompany).size(), 35u);
}

TEST_F(DiagnoseJobTest, AFixChangesTheConnectorThroughTheStoreAndTheWindow) {
  repair::LocalSystem system(folder_.path(), clock_);
  EXPECT_TRUE(apply_troubleshooting_fix(system, context(), "use_port", Json{{"port", 9000}}).ok);
  EXPECT_EQ(store().tally_port(), 0) << "the default is stored as 0";
  EXPECT_EQ(around_.stale, 1);

  EXPECT_TRUE(apply_troubleshooting_fix(system, context(), "use_company", Json{{"company", "Verma Stores"}}).ok);
  EXPECT_EQ(around_.selected, "Verma Stores");
  EXPECT_EQ(store().company(), "Verma Stores");

  leave_a_batch_parked();
  sim_.clear_faults();
  const repair::FixResult settled = apply_troubleshooting_fix(system, context(), "settle_now", Json{{"company", kCompany}});
  EXPECT_TRUE(settled.ok) << settled.message;
  EXPECT_EQ(parked(), 0u);
}

}  // namespace
}  // namespace ov::jobs
