// The command line as a script or a scheduled task runs it: the program as a separate process
// against a simulated TallyPrime, its state in a folder of the test's own, its exit status and
// what it prints read as a person or a script would.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/store.h"
#include "app/temp_folder.h"
#include "connector_process.h"
#include "ov/build_config.h"
#include "pipeline/send_records.h"
#include "tally/tally_client.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/json.h"
#include "voucher/envelopes.h"
#include "voucher/normalize.h"

namespace ov::e2e {
namespace {

const std::string COMPANY = "Sharma & Sons Traders";
const std::string SAMPLE = std::string(ov::build::SOURCE_DIR) + "/samples/statement.json";

// A loopback socket bound and listening, as a running connector holds its port.
class HeldPort {
 public:
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

int free_port() {
  HeldPort probe;
  return probe.port();
}

struct Outcome {
  int status;
  std::string out;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tally_.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
    tally_.start(0, -1);
    // The service's configuration for this connector: no sign-in required, as a site may set.
    Json config = sim::ServiceSimulator::default_config();
    config["requireLogin"] = false;
    service_.start(0);
    service_.set_config(config);
    std::filesystem::create_directories(state_file().parent_path());
  }

  std::filesystem::path state_file() const { return home_.path() / "OrdovanTallyConnector" / "state.json"; }

  // The program with `args`, the gateway simulator's port and a free bridge port, to its end.
  Outcome run(std::vector<std::string> args, bool with_tally_port = true) {
    if (with_tally_port) {
      args.push_back("--tally-port");
      args.push_back(std::to_string(tally_.port()));
    }
    if (std::find(args.begin(), args.end(), "--bridge-port") == args.end()) {
      args.push_back("--bridge-port");
      args.push_back(std::to_string(free_port()));
    }
    ChildProcess child(CONNECTOR, args,
                       {{"LOCALAPPDATA", home_.path().string()}, {"HOME", home_.path().string()},
                        {"OV_API_BASE", service_.base_url()}});
    std::string out = child.read_rest(std::chrono::seconds(120));
    return Outcome{child.wait_exit(std::chrono::seconds(10)), out};
  }

  Json run_json(std::vector<std::string> args, int expected_status) {
    args.push_back("--json");
    Outcome r = run(args);
    EXPECT_EQ(r.status, expected_status) << r.out.substr(0, 2000);
    Json parsed = Json::parse(r.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << r.out.substr(0, 500);
    return parsed;
  }

  size_t vouchers_in_books() { return tally_.books(COMPANY)["vouchers"].size(); }

  app::testing::TempFolder home_;
  sim::TallySimulator tally_;
  sim::ServiceSimulator service_;
};

TEST_F(CliTest, CheckCountsTheSampleAndAnImportThenSendsItOnceOnly) {
  const size_t before = vouchers_in_books();

  Outcome check = run({"check", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("Rows:        329"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("in TallyPrime 4"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("Ready to send"), std::string::npos) << check.out;
  EXPECT_EQ(vouchers_in_books(), before) << "a check writes nothing";

  const Json imported = run_json({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"}, 0);
  EXPECT_EQ(imported["reconciled"], true) << imported["issues"].dump();
  const int created = imported["created"].get<int>();
  EXPECT_GT(created, 300);
  EXPECT_EQ(vouchers_in_books(), before + created);

  Outcome again = run({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("Nothing new to import"), std::string::npos) << again.out;
  EXPECT_EQ(vouchers_in_books(), before + created);

  const Json status = run_json({"status"}, 0);
  EXPECT_EQ(status["tally"]["reachable"], true);
  ASSERT_EQ(status["companies"].size(), 1u) << status.dump();
  EXPECT_EQ(status["companies"][0]["vouchers"], created);
  EXPECT_EQ(status["companies"][0]["parked"], 0);
}

TEST_F(CliTest, ABlockedImportSaysWhyWithStepsAndWritesNothing) {
  const size_t before = vouchers_in_books();
  Outcome blocked = run({"import", SAMPLE, "--bank-ledger", "No Such Bank"});
  EXPECT_EQ(blocked.status, 3) << blocked.out;
  EXPECT_NE(blocked.out.find("[blocker]"), std::string::npos) << blocked.out;
  EXPECT_NE(blocked.out.find("  1. "), std::string::npos) << "numbered steps: " << blocked.out;
  EXPECT_EQ(vouchers_in_books(), before);

  tally_.set_fault(sim::Fault::port_closed());
  Outcome unreachable = run({"check", SAMPLE, "--bank-ledger", "HDFC Bank"});
  EXPECT_EQ(unreachable.status, 4) << unreachable.out;
  EXPECT_EQ(run({"status"}).status, 4);
}

// A Day Book TallyPrime refuses blocks the import with its words; only the flag sends anyway.
TEST_F(CliTest, ARefusedDaybookBlocksTheImportUnlessTheUserChoosesToSendWithoutIt) {
  const size_t before = vouchers_in_books();
  tally_.set_fault(sim::Fault::refuse("desc_not_found", "OV_Vouchers"));
  Outcome blocked = run({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"});
  EXPECT_EQ(blocked.status, 3) << blocked.out;
  EXPECT_NE(blocked.out.find("Duplicates could not be checked"), std::string::npos) << blocked.out;
  EXPECT_NE(blocked.out.find("DESC not found"), std::string::npos) << blocked.out;
  EXPECT_EQ(vouchers_in_books(), before);

  const Json sent = run_json({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers", "--without-daybook-check"}, 0);
  EXPECT_EQ(sent["dedupeSkipped"], true);
  EXPECT_GT(sent["created"].get<int>(), 300);
}

// The settling read after a dropped batch comes back as an error page: the batch is not
// confirmed yet, and the command line says so.
TEST_F(CliTest, AnImportWhoseLandingCannotBeReadSaysNotConfirmedYet) {
  tally_.set_fault(sim::Fault::crash_mid_batch(25));
  tally_.set_fault(sim::Fault::spoil_reply("error_page", "Voucher Register"));
  Outcome unsure = run({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"});
  EXPECT_EQ(unsure.status, 1) << unsure.out;
  EXPECT_NE(unsure.out.find("25 vouchers not confirmed yet \u2014 the connector checks before sending anything again."),
            std::string::npos)
      << unsure.out;
}

TEST_F(CliTest, AnInterruptedSendIsPartialAndTheNextImportSendsOnlyTheRest) {
  const size_t before = vouchers_in_books();
  tally_.set_fault(sim::Fault::crash_mid_batch(10));
  const Json partial = run_json({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"}, 1);
  EXPECT_EQ(partial["reconciled"], false);
  const int expected = partial["expected"].get<int>();

  EXPECT_EQ(run({"settle"}).status, 0);
  const Json rest = run_json({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"}, 0);
  EXPECT_EQ(partial["created"].get<int>() + rest["created"].get<int>(), expected);
  EXPECT_EQ(vouchers_in_books(), before + expected) << "every row once";
}

TEST_F(CliTest, SettleRecordsWhatLandedOfAParkedBatchAndClearsIt) {
  // Three rows parked as an interrupted send leaves them; TallyPrime got the first two.
  const Json smart{{"headers", {"Date", "Narration", "Withdrawal", "Deposit"}},
                   {"rows", {{"02-05-2024", "NEFT ACME SUPPLIES", "1200.00", nullptr},
                             {"03-05-2024", "UPI ZOMATO", "450.00", nullptr},
                             {"04-05-2024", "INTEREST CREDIT", nullptr, "77.10"}}}};
  std::vector<voucher::Transaction> rows = voucher::normalize_transactions(smart);
  for (auto& row : rows) row.ledger = "Gupta Enterprises";
  pipeline::stamp_remote_ids(rows, util::SystemClock());
  tally::TallyClient client("127.0.0.1", tally_.port(), 30.0, COMPANY);
  const tally::ImportResult landed =
      client.import_data(
          voucher::build_import_envelope({rows[0], rows[1]}, COMPANY, "HDFC Bank", "Gupta Enterprises", "Holder"));
  ASSERT_EQ(landed.created, 2);
  {
    app::Store store(state_file());
    std::vector<app::ParkedRecord> parked;
    for (const auto& row : rows) parked.push_back(pipeline::book_row(row, "HDFC Bank", "Holder"));
    (void)store.park_pending(COMPANY, parked);
    ASSERT_EQ(store.save_error(), "");
  }
  ASSERT_TRUE(std::filesystem::exists(state_file()));

  const Json settled = run_json({"settle"}, 0);
  EXPECT_EQ(settled["parkedBefore"], 3);
  EXPECT_EQ(settled["parkedAfter"], 0);
  const Json status = run_json({"status"}, 0);
  ASSERT_EQ(status["companies"].size(), 1u) << status.dump();
  EXPECT_EQ(status["companies"][0]["vouchers"], 2) << "only what landed is recorded as sent";
}

TEST_F(CliTest, RefusesToRunBesideARunningConnector) {
  HeldPort connector;
  Outcome refused = run({"status", "--bridge-port", std::to_string(connector.port())});
  EXPECT_EQ(refused.status, 5);
  EXPECT_FALSE(std::filesystem::exists(state_file()))
      << "nothing written beside a running connector";
}

// The bytes of each file of the state folder.
std::map<std::string, std::string> folder_bytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = app::testing::read_text(entry.path());
  return files;
}

TEST_F(CliTest, ASecondCopyOnTheSameRecordsIsRefusedNamingTheRunningOneAndTouchesNothing) {
  ASSERT_EQ(run({"import", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers"}).status, 0);
  const size_t books = vouchers_in_books();
  // A statement the running copy has not sent: a second writer would post it as new.
  const std::filesystem::path other = home_.path() / "other.json";
  app::testing::write_text(other, Json{{"headers", {"Date", "Narration", "Withdrawal Amt.", "Deposit Amt."}},
                                       {"rows", {{"03/02/24", "NEFT DR-KUMAR SUPPLIERS-INV 17", "1500.00", ""}}}}
                                      .dump());

  const std::map<std::string, std::string> env{{"LOCALAPPDATA", home_.path().string()}, {"HOME", home_.path().string()},
                                               {"OV_API_BASE", service_.base_url()}};
  const int bridge_port = free_port();
  ChildProcess bridge(CONNECTOR, {"--serve", "--port", std::to_string(bridge_port)}, env,
                      (home_.path() / "bridge.err").string());
  ASSERT_TRUE(bridge.read_line(std::chrono::seconds(30))) << "the bridge did not start";
  const std::string running = "in use by the bridge on port " + std::to_string(bridge_port) + " (process " +
                              std::to_string(bridge.pid()) + ", started ";
  const auto before = folder_bytes(state_file().parent_path());

  const Json refused = run_json({"import", other.string(), "--bank-ledger", "HDFC Bank", "--create-ledgers"}, 5);
  EXPECT_NE(refused.value("error", "").find(running), std::string::npos) << refused.dump();
  EXPECT_EQ(run({"settle"}).status, 5);

  const std::string second_err = (home_.path() / "second.err").string();
  ChildProcess second(CONNECTOR, {"--serve", "--port", std::to_string(free_port())}, env, second_err);
  EXPECT_EQ(second.wait_exit(std::chrono::seconds(30)), 1);
  EXPECT_NE(app::testing::read_text(second_err).find(running), std::string::npos)
      << app::testing::read_text(second_err);

  // Nothing posted, state.json as it was, and the running copy's journal only grew by its own
  // entries (the bridge may save its settings meanwhile).
  EXPECT_EQ(vouchers_in_books(), books);
  const auto after = folder_bytes(state_file().parent_path());
  EXPECT_EQ(after.at("state.json"), before.at("state.json"));
  EXPECT_EQ(after.at("state.journal").rfind(before.at("state.journal"), 0), 0u) << "the journal was restarted";
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " was made by a refused copy";

  // The status only reads: it may look beside the running copy, and writes nothing.
  const Json status = run_json({"status"}, 0);
  EXPECT_EQ(status["companies"].size(), 1u) << status.dump();

  // Ended without a word (a crash), the bridge leaves the folder free.
  bridge.kill_and_reap();
  const Json sent = run_json({"import", other.string(), "--bank-ledger", "HDFC Bank", "--create-ledgers"}, 0);
  EXPECT_EQ(sent["created"], 1) << sent.dump();
  EXPECT_EQ(vouchers_in_books(), books + 1);
}

TEST_F(CliTest, TheDemoWorksWithoutTallyPrimeOrAState) {
  Outcome demo = run({"check", SAMPLE, "--bank-ledger", "HDFC Bank", "--create-ledgers", "--demo"}, false);
  EXPECT_EQ(demo.status, 0) << demo.out;
  EXPECT_NE(demo.out.find(COMPANY), std::string::npos) << demo.out;
  EXPECT_FALSE(std::filesystem::exists(state_file())) << "the demo keeps its own state";
}

}  // namespace
}  // namespace ov::e2e
