// The background refresher: its steps, their independence, and its thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "bridge/refresher.h"
#include "bridge_fixture.h"
#include "eventually.h"

namespace ov::bridge::testing {
namespace {

using namespace std::chrono_literals;

const std::string CONFIG = "/api/tally-connector/config";

class RefresherTest : public BridgeTest {
 protected:
  int probes() const { return tally_.count_requests(sim::RequestKind::function); }
};

TEST_F(RefresherTest, APassRunsEveryStepInOrder) {
  Refresher refresher(*state_);
  std::vector<std::string> order;
  refresher.set_content_step([&] { order.push_back("content:" + std::to_string(service_.count_calls(CONFIG))); });
  refresher.set_session_step([&] { order.push_back("session:" + std::to_string(probes() > 0)); });
  EXPECT_TRUE(store_->set_session("tok", Json{{"email", "a@b.example"}}));
  refresher.run_pass();
  EXPECT_EQ(order, (std::vector<std::string>{"content:1", "session:1"}));
  EXPECT_TRUE(state_->tally_probed());
  EXPECT_TRUE(state_->tally_status().reachable);
}

TEST_F(RefresherTest, ConfigurationIsFetchedOnlyWhenOld) {
  Refresher refresher(*state_);
  refresher.run_pass();
  refresher.run_pass();
  EXPECT_EQ(service_.count_calls(CONFIG), 1);
  clock_->advance(CONFIG_MAX_AGE);
  refresher.run_pass();
  EXPECT_EQ(service_.count_calls(CONFIG), 2);
}

TEST_F(RefresherTest, SessionStepRunsOnlyWhileATokenIsStored) {
  Refresher refresher(*state_);
  int sessions = 0;
  refresher.set_session_step([&] { ++sessions; });
  refresher.run_pass();
  EXPECT_EQ(sessions, 0);
  EXPECT_TRUE(store_->set_session("tok", std::nullopt));
  refresher.run_pass();
  EXPECT_EQ(sessions, 1);
}

TEST_F(RefresherTest, ProbeIsSkippedWhileAJobHoldsTheBusyLock) {
  Refresher refresher(*state_);
  {
    std::lock_guard<BusyLock> job(state_->busy());
    refresher.run_pass();
  }
  EXPECT_EQ(probes(), 0);
  EXPECT_FALSE(state_->tally_probed());
  refresher.run_pass();
  EXPECT_GT(probes(), 0);
}

TEST_F(RefresherTest, AJobStartingDuringAProbeWaitsForItAndKeepsItsStatus) {
  Refresher refresher(*state_);
  tally_.set_fault(sim::Fault::delay(1000));
  std::thread pass([&] { refresher.run_pass(); });
  ASSERT_TRUE(eventually([&] { return probes() > 0; }));  // the probe is waiting for the slow gateway now
  {
    std::lock_guard<BusyLock> job(state_->busy());
    TallyStatus mine;
    mine.company = "set by the job";
    state_->set_tally_status(mine);
  }
  pass.join();
  EXPECT_EQ(state_->tally_status().company, std::optional<std::string>("set by the job"));
  EXPECT_FALSE(state_->busy().held());
}

TEST_F(RefresherTest, AFailingStepDoesNotStopTheOthers) {
  Refresher refresher(*state_);
  int sessions = 0;
  refresher.set_content_step([] { throw std::runtime_error("content service down"); });
  refresher.set_session_step([&] {
    ++sessions;
    throw 42;  // not even an exception type
  });
  EXPECT_TRUE(store_->set_session("tok", std::nullopt));
  service_.set_fault(CONFIG, sim::ServiceFault::with_status(500));
  tally_.set_fault(sim::Fault::port_closed());
  EXPECT_NO_THROW(refresher.run_pass());
  EXPECT_NO_THROW(refresher.run_pass());
  EXPECT_EQ(sessions, 2);
  EXPECT_TRUE(state_->tally_probed());
  EXPECT_FALSE(state_->tally_status().reachable);
}

TEST_F(RefresherTest, ThreadRepeatsUntilStopped) {
  Refresher refresher(*state_, 20ms);
  std::atomic<int> passes{0};
  refresher.set_content_step([&] { ++passes; });
  refresher.start();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (passes < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  auto stopping = std::chrono::steady_clock::now();
  refresher.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
  EXPECT_GE(passes.load(), 3);
  int after = passes;
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(passes.load(), after);
  refresher.stop();
}

TEST_F(RefresherTest, TheServersRefresherEndsTheCheckingState) {
  ASSERT_EQ(json_of(get("/api/state"))["tally"]["checking"], true);
  server_->refresher().start();
  Json tally;
  for (int i = 0; i < 200; ++i) {
    tally = json_of(get("/api/state"))["tally"];
    if (tally["checking"] == false) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(tally["checking"], false);
  EXPECT_EQ(tally["reachable"], true);
}

}  // namespace
}  // namespace ov::bridge::testing
