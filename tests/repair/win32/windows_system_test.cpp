// The Windows readings and actions of the repair library against the real system calls
// (run under Wine, with a display for the windows): the uninstall lists, the process list and program paths, the close
// message and the end of a stand-in tally.exe, and the file swap that keeps attributes.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/durable_file.h"
#include "platform/process_control.h"
#include "platform/uninstall_registry.h"
#include "platform/win32/win_support.h"
#include "repair/installs.h"
#include "repair/process_control.h"
#include "repair/repair_fixture.h"
#include "repair/win_path.h"
#include "util/path_text.h"

namespace ov::repair {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempDir;
using testing::write_all;

constexpr wchar_t UNINSTALL[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OvRepairTest";
constexpr wchar_t UNINSTALL_32[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OvRepairTest";

// One uninstall entry written for the test and removed after it.
class RegistryEntry {
 public:
  RegistryEntry(HKEY root, const wchar_t* path, const std::wstring& name, const std::wstring& location, DWORD type)
      : root_(root), path_(path) {
    HKEY key = nullptr;
    ok_ = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    auto set = [&](const wchar_t* value, const std::wstring& text, DWORD t) {
      RegSetValueExW(key, value, 0, t, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    };
    set(L"DisplayName", name, REG_SZ);
    set(L"DisplayVersion", L"5.0", REG_SZ);
    set(L"InstallLocation", location, type);
    RegCloseKey(key);
  }
  ~RegistryEntry() { RegDeleteKeyExW(root_, path_, KEY_WOW64_64KEY, 0); }
  bool ok() const { return ok_; }

 private:
  HKEY root_;
  const wchar_t* path_;
  bool ok_ = false;
};

TEST(WindowsRegistry, ReadsBothMachineListsAndTheUsersWithExpandedValues) {
  SetEnvironmentVariableW(L"OV_REPAIR_ROOT", L"D:\\Books");
  RegistryEntry machine(HKEY_LOCAL_MACHINE, UNINSTALL, L"TallyPrime Test 64", L"C:\\Tally64", REG_SZ);
  RegistryEntry wow(HKEY_LOCAL_MACHINE, UNINSTALL_32, L"TallyPrime Test 32", L"C:\\Tally32", REG_SZ);
  RegistryEntry user(HKEY_CURRENT_USER, UNINSTALL, L"TallyPrime Test User", L"%OV_REPAIR_ROOT%\\TallyPrime", REG_EXPAND_SZ);
  ASSERT_TRUE(machine.ok() && wow.ok() && user.ok());
  std::vector<std::string> dirs;
  for (const auto& r : registry_installs())
    if (r.name.starts_with("TallyPrime Test")) dirs.push_back(r.dir);
  EXPECT_EQ(dirs, (std::vector<std::string>{"C:\\Tally64", "C:\\Tally32", "D:\\Books\\TallyPrime"}));
}

// A stand-in tally.exe copied into a folder of its own, started and ended by the test.
class StandInTally : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path folder = dir / "TallyPrime";
  fs::path exe = folder / "tally.exe";
  std::string exe_text;

  void SetUp() override {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    fs::path stand_in = fs::path(self).parent_path() / "stand_in_tally.exe";
    ASSERT_TRUE(fs::exists(stand_in)) << stand_in;
    fs::create_directories(folder);
    fs::copy_file(stand_in, exe);
    exe_text = util::path_to_utf8(exe);
  }
  void TearDown() override {
    auto mine = pids();
    end(mine, exe_text);
    wait_exit(mine, 10, diagnosis::tally_pids, util::SystemClock());
  }

  // The ids of running tally.exe processes started from this test's file.
  std::vector<std::uint32_t> pids() {
    std::vector<std::uint32_t> out;
    for (auto pid : diagnosis::tally_pids())
      if (same_path(platform::process_path(pid), exe_text)) out.push_back(pid);
    return out;
  }

  // Waits until the stand-in runs and shows its window; its pid.
  std::uint32_t wait_started() {
    for (int i = 0; i < 200; ++i) {
      auto mine = pids();
      if (!mine.empty() && main_window(mine[0])) return mine[0];
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the stand-in did not start";
    return 0;
  }

  void start_asking() {
    std::wstring line = L"\"" + exe.wstring() + L"\" --ask";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
};

TEST_F(StandInTally, StartsIsFoundRunningAndClosesWhenAsked) {
  EXPECT_EQ(start(exe_text), (StartResult{true, ""}));
  auto pid = wait_started();
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(same_path(platform::process_path(pid), exe_text));

  auto installs = find_installs("");
  ASSERT_FALSE(installs.empty());
  EXPECT_TRUE(same_path(installs[0].exe, exe_text));
  EXPECT_TRUE(installs[0].running);
  EXPECT_EQ(installs[0].found_by, InstallSource::running);

  EXPECT_EQ(ask_to_close({pid}), 1);
  EXPECT_TRUE(wait_exit({pid}, 10, diagnosis::tally_pids, util::SystemClock()));
}

TEST_F(StandInTally, OneThatWillNotCloseIsEndedOnlyAsTheExpectedProgram) {
  start_asking();
  auto pid = wait_started();
  ASSERT_NE(pid, 0u);
  EXPECT_EQ(ask_to_close({pid}), 1);
  EXPECT_FALSE(wait_exit({pid}, 1.5, diagnosis::tally_pids, util::SystemClock()));

  EXPECT_EQ(end({pid}, "C:\\Other\\tally.exe"), 0);
  EXPECT_FALSE(platform::terminate_checked(pid, [](const std::string&) { return false; }));
  EXPECT_FALSE(pids().empty());
  EXPECT_EQ(end({pid}, exe_text), 1);
  EXPECT_TRUE(wait_exit({pid}, 10, diagnosis::tally_pids, util::SystemClock()));
}

TEST(WindowsProcesses, AnIdThatIsGoneGivesNeutralAnswers) {
  EXPECT_EQ(end({0xFFFFFFF0u}), 0);
  EXPECT_EQ(platform::process_path(0xFFFFFFF0u), "");
  EXPECT_EQ(main_window(0xFFFFFFF0u), std::nullopt);
}

// Wine's ReplaceFileW does not carry the replaced file's attributes over as Windows does, so
// only the swap itself is checked here.
TEST(WindowsFiles, SwapReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  fs::path target = dir / "tally.ini", temp = dir / "tally.ini.ov-new";
  write_all(target, "old");
  write_all(temp, "a leftover of an interrupted write");
  EXPECT_EQ(platform::swap_in_file(target, temp, "new bytes"), std::nullopt);
  EXPECT_EQ(read_all(target), "new bytes");
  EXPECT_FALSE(fs::exists(temp));
  fs::path fresh = dir / "new.ini";
  EXPECT_EQ(platform::swap_in_file(fresh, temp, "first"), std::nullopt);
  EXPECT_EQ(read_all(fresh), "first");

  auto refused = platform::create_file_durably(target, "x");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, std::errc::file_exists);
  EXPECT_EQ(read_all(target), "new bytes");
}

}  // namespace
}  // namespace ov::repair
