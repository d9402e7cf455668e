#include "diagnosis/tally_health.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/system.h"

namespace ov::diagnosis {
namespace {

WindowRecord window(std::uint32_t pid, std::string title, bool owned = false, bool hung = false) {
  static std::uintptr_t next_handle = 0x1000;
  return {next_handle++, pid, std::move(title), hung, owned};
}

// Readings of a made-up computer, so the probe's logic runs without Windows.
struct FakeSystem {
  std::vector<std::uint32_t> pids;
  std::map<std::uint32_t, double> ages;
  std::vector<WindowRecord> windows;
  std::vector<int> ports;
  std::map<std::string, std::string> texts;
  std::vector<std::string> texts_read;
  bool windows_fail = false;

  ProcessReadings readings() {
    return {
        [this] { return pids; },
        [this](std::uint32_t pid) -> std::optional<double> {
          auto it = ages.find(pid);
          return it == ages.end() ? std::nullopt : std::optional<double>(it->second);
        },
        [this](const std::vector<std::uint32_t>&) {
          if (windows_fail) throw std::runtime_error("enumeration failed");
          return windows;
        },
        [this](const std::vector<std::uint32_t>&) { return ports; },
        [this](const std::string& title) {
          texts_read.push_back(title);
          return texts[title];
        },
    };
  }

  ProbeSnapshot probe(bool read_dialogs = true) {
    ProbeSnapshot snap;
    snap.platform_known = true;
    fill_process_state(snap, readings(), read_dialogs);
    return snap;
  }
};

TEST(TallyPids, ImageNameMatchesInAnyLetterCase) {
  std::vector<platform::ProcessEntry> processes = {
      {4, "System"}, {10, "tally.exe"}, {11, "TALLY.EXE"}, {12, "Tally.Exe"}, {13, "tally.exe.bak"}, {14, "mytally.exe"}};
  EXPECT_EQ(tally_pids_among(processes), (std::vector<std::uint32_t>{10, 11, 12}));
}

TEST(MainWindow, ChoiceFollowsTitleThenOwnership) {
  struct Case {
    const char* what;
    std::vector<WindowRecord> windows;
    std::optional<size_t> main;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"only owned", {window(1, "Error", true), window(1, "TallyPrime", true)}, std::nullopt},
      {"title in any case", {window(1, "Other"), window(1, "TALLYPRIME Gold")}, 1},
      {"older product name", {window(1, "Error", true), window(1, "Tally.ERP 9")}, 1},
      {"topmost TallyPrime of two copies", {window(1, "TallyPrime: A"), window(2, "TallyPrime: B")}, 0},
      {"owned TallyPrime title skipped", {window(1, "TallyPrime", true), window(1, "Main")}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_main_window(c.windows), c.main) << c.what;
}

TEST(DialogText, OutputIsTrimmedDeduplicatedJoinedAndCut) {
  struct Case {
    std::string output, text;
  };
  const Case cases[] = {
      {"Error in TDL\r\nError in TDL\r\n\r\n", "Error in TDL"},
      {"", ""},
      {"  \r\n\t\n", ""},
      {"\xEF\xBB\xBFLine one\n  Line two  \nLine one\nLine three", "Line one Line two Line three"},
      {"Memory\nAccess Violation\n", "Memory Access Violation"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_dialog_text(c.output), c.text) << c.output;
}

TEST(DialogText, CutsAt400CharactersNotBytes) {
  std::string ascii(450, 'a');
  EXPECT_EQ(filter_dialog_text(ascii), std::string(400, 'a'));
  std::string rupees;
  for (int i = 0; i < 450; ++i) rupees += "\xE2\x82\xB9";  // three bytes each
  std::string cut = filter_dialog_text(rupees);
  EXPECT_EQ(cut.size(), 400u * 3);
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x82\xB9");
}

TEST(Probe, NoTallyProcessLeavesHungAndAgeNull) {
  FakeSystem sys;
  auto snap = sys.probe();
  EXPECT_EQ(snap.running, false);
  EXPECT_TRUE(snap.pids.empty());
  EXPECT_FALSE(snap.hung.has_value());
  EXPECT_FALSE(snap.age_seconds.has_value());
}

TEST(Probe, RunningWithoutVisibleWindow) {
  FakeSystem sys;
  sys.pids = {42};
  sys.ports = {9000};
  auto snap = sys.probe();
  EXPECT_EQ(snap.running, true);
  EXPECT_EQ(snap.hung, false);
  EXPECT_EQ(snap.main_title, "");
  EXPECT_TRUE(snap.dialogs.empty());
  EXPECT_EQ(snap.listening_ports, std::vector<int>{9000});
}

TEST(Probe, TwoCopiesWithMessages) {
  FakeSystem sys;
  sys.pids = {100, 200};
  sys.ages = {{100, 3600.5}, {200, 12.25}};
  sys.windows = {window(200, "Error", true),       window(100, "TallyPrime: Old"), window(200, "TallyPrime: New"),
                 window(100, "", true, true),      window(100, "Hidden helper", true)};
  sys.texts["Error"] = "Error in TDL";
  auto snap = sys.probe();
  EXPECT_EQ(snap.pids, (std::vector<std::uint32_t>{100, 200}));
  EXPECT_DOUBLE_EQ(*snap.age_seconds, 12.25);
  EXPECT_EQ(snap.main_title, "TallyPrime: Old");
  EXPECT_EQ(snap.hung, true);
  // The second copy's main window is listed too; the untitled owned window is not.
  std::vector<DialogRecord> dialogs = {{"Error", "Error in TDL"}, {"TallyPrime: New", ""}, {"Hidden helper", ""}};
  EXPECT_EQ(snap.dialogs, dialogs);
}

TEST(Probe, AgeIsNullWhenNoneCanBeRead) {
  FakeSystem sys;
  sys.pids = {1, 2};
  sys.ages = {{2, 80.0}};
  EXPECT_DOUBLE_EQ(*sys.probe().age_seconds, 80.0);
  sys.ages.clear();
  EXPECT_FALSE(sys.probe().age_seconds.has_value());
}

TEST(Probe, WithoutDialogTextNoPowerShellRuns) {
  FakeSystem sys;
  sys.pids = {1};
  sys.windows = {window(1, "TallyPrime"), window(1, "Question", true)};
  sys.texts["Question"] = "Save?";
  auto snap = sys.probe(false);
  EXPECT_EQ(snap.dialogs, (std::vector<DialogRecord>{{"Question", ""}}));
  EXPECT_TRUE(sys.texts_read.empty());
}

TEST(Probe, FailingReadingKeepsWhatWasFilled) {
  FakeSystem sys;
  sys.pids = {7};
  sys.ages = {{7, 100.0}};
  sys.ports = {9000};
  sys.windows_fail = true;
  auto snap = sys.probe();
  EXPECT_EQ(snap.running, true);
  EXPECT_EQ(snap.pids, std::vector<std::uint32_t>{7});
  EXPECT_DOUBLE_EQ(*snap.age_seconds, 100.0);
  EXPECT_FALSE(snap.hung.has_value());
  EXPECT_TRUE(snap.listening_ports.empty());
}

TEST(Probe, SnapshotJsonHasTheTenKeysInOrder) {
  ProbeSnapshot snap;
  snap.platform_known = true;
  snap.running = true;
  snap.pids = {4321};
  snap.age_seconds = 61.5;
  snap.hung = false;
  snap.main_title = "TallyPrime";
  snap.dialogs = {{"Error", "Error in TDL"}};
  snap.listening_ports = {9000};
  snap.port_open = true;
  snap.expected_port = 9000;
  EXPECT_EQ(snap.to_json().dump(),
            R"({"platformKnown":true,"running":true,"pids":[4321],"ageSeconds":61.5,"hung":false,)"
            R"("mainTitle":"TallyPrime","dialogs":[{"title":"Error","text":"Error in TDL"}],)"
            R"("listeningPorts":[9000],"portOpen":true,"expectedPort":9000})");
  EXPECT_EQ(ProbeSnapshot{}.to_json().dump(),
            R"({"platformKnown":false,"running":null,"pids":[],"ageSeconds":null,"hung":null,"mainTitle":"",)"
            R"("dialogs":[],"listeningPorts":[],"portOpen":false,"expectedPort":9000})");
}

TEST(Probe, ListsAndTextsAreNeutralOffWindows) {
  if (platform::is_windows()) GTEST_SKIP() << "real readings on Windows";
  EXPECT_TRUE(tally_pids().empty());
  EXPECT_FALSE(process_age_seconds(1, util::SystemClock()).has_value());
  EXPECT_TRUE(windows_of({1}).empty());
  EXPECT_TRUE(listeners().empty());
  EXPECT_EQ(process_name(1), "");
  EXPECT_TRUE(listening_ports({1}).empty());
  EXPECT_EQ(read_dialog_text("TallyPrime"), "");
}

}  // namespace
}  // namespace ov::diagnosis
