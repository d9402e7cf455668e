/*
 * Tests the durable replacement of a file on Windows, where another program's open handle can
 * block it. The function returns no value on success and the reason as text on failure, which is
 * why success is checked with EXPECT_FALSE. Whatever the outcome, the temporary file must be gone
 * afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/durable_file.h"
#include "tools/portable/temp_folder.h"
#include "util/path_text.h"

namespace ov::platform {
namespace {

const std::filesystem::path CYRILLIC_FOLDER = util::path_from_utf8("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0");

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Win32DurableFile, ReplacesAFileInANonAsciiFolderAndLeavesNoTemporary) {
  portable::TempFolder base("ov-files-");
  const auto folder = base.path() / CYRILLIC_FOLDER;
  std::filesystem::create_directories(folder);
  const auto target = folder / "state.json";
  const auto temp = folder / "state.json.tmp";
  EXPECT_FALSE(replace_file_durably(target, temp, "first"));
  EXPECT_FALSE(replace_file_durably(target, temp, std::string("second\0with a zero", 17)));
  EXPECT_EQ(read_all(target), std::string("second\0with a zero", 17));
  EXPECT_FALSE(std::filesystem::exists(temp));
}

// A state file with "old" in it, and the way a scanner or backup tool opens it: reading, and
// letting nobody replace it while it holds it.
class HeldStateFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(replace_file_durably(target_, temp_, "old")); }
  // Sharing only for reading, without FILE_SHARE_DELETE, makes Windows refuse to rename another
  // file over this one until the handle is closed.
  HANDLE hold() { return CreateFileW(target_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }

  portable::TempFolder base_{"ov-files-"};
  std::filesystem::path target_ = base_ / "state.json";
  std::filesystem::path temp_ = base_ / "state.json.tmp";
};

TEST_F(HeldStateFile, AHolderThatLetsGoSoonIsWaitedOut) {
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle is closed about 400 ms later from a second thread, while the replacement is already
  // trying on this one. It can succeed only by trying again for longer than that.
  std::thread release([held] {
    Sleep(400);
    CloseHandle(held);
  });
  std::optional<std::string> failure = replace_file_durably(target_, temp_, "new");
  release.join();
  EXPECT_FALSE(failure) << *failure;
  EXPECT_EQ(read_all(target_), "new");
  EXPECT_FALSE(std::filesystem::exists(temp_));
}

TEST_F(HeldStateFile, AHolderThatKeepsItFailsTheSaveWithTheSystemsReasonAndLeavesNoTemporary) {
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::optional<std::string> failure = replace_file_durably(target_, temp_, "new");
  // Closed before the checks, since a failing ASSERT returns at once and would leave the handle
  // open, and the folder could then not be removed.
  CloseHandle(held);
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->empty());
  EXPECT_EQ(read_all(target_), "old");
  EXPECT_FALSE(std::filesystem::exists(temp_));
}

}  // namespace
}  // namespace ov::platform
