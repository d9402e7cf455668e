/*
 * Checks the simulated computer by itself, without any fix involved. Each test gets a fresh one
 * holding the program file and an ini that turns the connection on at port 9001. The tests then
 * start, close, end and probe processes, or read, write and restore the ini, and compare the state
 * and the virtual time that result.
 */
#include "repair/fake_system.h"

#include <gtest/gtest.h>

namespace ov::repair::testing {
namespace {

const std::string EXE = "C:\\Program Files\\TallyPrime\\tally.exe";
const std::string INI = "C:\\Program Files\\TallyPrime\\tally.ini";

// The fake must behave like the computer the checks and fixes expect, or their tests prove
// nothing: these pin down its model.
class FakeSystemTest : public ::testing::Test {
 protected:
  FakeSystem sys;
  void SetUp() override {
    sys.add_file(EXE, "MZ");
    sys.add_file(INI, "[Tally]\r\nClient Server=Both\r\nServerPort=9001\r\n");
  }
};

TEST_F(FakeSystemTest, StartedTallyListensOnItsIniPortAfterItsDelay) {
  sys.next_start.listen_after = 12;
  EXPECT_EQ(sys.start(EXE), (StartResult{true, ""}));
  auto pids = sys.tally_pids();
  ASSERT_EQ(pids.size(), 1u);
  auto before = sys.probe(9001);
  EXPECT_EQ(before.running, true);
  EXPECT_TRUE(before.listening_ports.empty());
  // Started at 1000 with a delay of 12, it listens from exactly 1012, so the boundary itself
  // counts.
  sys.sleep(12);
  auto after = sys.probe(9001);
  EXPECT_EQ(after.listening_ports, std::vector<int>{9001});
  EXPECT_TRUE(after.port_open);
  EXPECT_DOUBLE_EQ(*after.age_seconds, 12);
  EXPECT_EQ(sys.listeners(), (std::vector<diagnosis::Listener>{{9001, pids[0]}}));
  EXPECT_EQ(sys.installs().at(0).running, true);
}

TEST_F(FakeSystemTest, CloseRequestsAreObeyedOrNotAndWaitsTakeVirtualTime) {
  auto obeys = sys.add_tally({.exe = EXE, .close_delay = 3});
  auto asks = sys.add_tally({.exe = EXE, .closes_when_asked = false});
  EXPECT_EQ(sys.ask_to_close({obeys, asks}), 2);
  double t0 = sys.now();
  // The exit falls due 3 seconds after the request, so the wait ends there and not at its limit of
  // 30.
  EXPECT_TRUE(sys.wait_exit({obeys}, 30));
  EXPECT_DOUBLE_EQ(sys.now() - t0, 3);
  EXPECT_FALSE(sys.wait_exit({asks}, 30));
  // The second process never leaves, so the full 30 seconds are added to the first 3.
  EXPECT_DOUBLE_EQ(sys.now() - t0, 33);
  EXPECT_EQ(sys.end({asks}), 1);
  EXPECT_TRUE(sys.tally_pids().empty());
}

TEST_F(FakeSystemTest, HungTallyIgnoresCloseAndMayRefuseToEnd) {
  auto pid = sys.add_tally({.exe = EXE, .hung = true, .endable = false});
  EXPECT_EQ(sys.probe(9001).hung, true);
  sys.ask_to_close({pid});
  EXPECT_FALSE(sys.wait_exit({pid}, 5));
  EXPECT_EQ(sys.end({pid}), 0);
  EXPECT_TRUE(sys.running(pid));
}

TEST_F(FakeSystemTest, ElevationAndOtherProgramsAreReported) {
  auto admin = sys.add_tally({.exe = EXE, .elevated = true});
  auto unknown = sys.add_tally({.exe = EXE, .elevated = std::nullopt});
  sys.other_listeners = {{9000, 77}};
  sys.other_names[77] = "java.exe";
  EXPECT_EQ(sys.is_elevated(admin), true);
  EXPECT_EQ(sys.is_elevated(unknown), std::nullopt);
  EXPECT_EQ(sys.process_name(77), "java.exe");
  // Both processes took 9001 from the ini, so it is the other program's listener that opens 9000.
  EXPECT_TRUE(sys.probe(9000).port_open);
  sys.firewall_blocks = true;
  EXPECT_FALSE(sys.probe(9000).port_open);
}

TEST_F(FakeSystemTest, IniWritesBackUpAndFailOnDemand) {
  auto ini = sys.read_ini(INI);
  ini.set("ServerPort", "9002");
  auto written = sys.write_ini(ini, "move to port 9002");
  EXPECT_EQ(sys.file(INI), "[Tally]\r\nClient Server=Both\r\nServerPort=9002\r\n");
  ASSERT_EQ(sys.backups().size(), 1u);
  EXPECT_EQ(sys.backups()[0].id, written.backup);

  // Read again because write_ini refuses an ini whose original bytes no longer match the file.
  auto again = sys.read_ini(INI);
  again.set("ServerPort", "9003");
  sys.write_needs_admin = true;
  sys.admin_consents = false;
  try {
    sys.write_ini(again, "r");
    FAIL();
  } catch (const std::filesystem::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::permission_denied);
  }
  EXPECT_EQ(sys.file(INI), "[Tally]\r\nClient Server=Both\r\nServerPort=9002\r\n");
  sys.admin_consents = true;
  // The same object can be written now, since the refused attempt left the file as it was read.
  EXPECT_TRUE(sys.write_ini(again, "r").elevated);

  // Goes back past the latest write: the file holds 9003 and this backup holds 9001.
  auto undone = sys.restore_ini(written.backup, INI);
  EXPECT_TRUE(undone.replaced);
  EXPECT_EQ(sys.file(INI), "[Tally]\r\nClient Server=Both\r\nServerPort=9001\r\n");
  EXPECT_THROW(sys.restore_ini("20200101-000000-000-tally.ini", INI), BackupNotFound);
  EXPECT_THROW(sys.read_ini("C:\\Nowhere\\tally.ini"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace ov::repair::testing
