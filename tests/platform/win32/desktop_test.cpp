/*
 * Tests the desktop functions across a real process boundary, with a small probe program as the
 * other side. The probe answers either through its exit code, for the mutex, or through a file,
 * for the arguments it received.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>

#include "platform/desktop.h"
#include "platform/random.h"
#include "probe.h"
#include "tools/portable/child_process.h"
#include "tools/portable/temp_folder.h"

namespace ov::platform {
namespace {

int run_probe(const std::vector<std::string>& args) {
  portable::ChildProcess child(testing::probe_program(), args);
  return child.wait();
}

TEST(Win32Desktop, ANamedMutexIsSeenFromAnotherProcess) {
  std::string name = "Local\\OvPlatformTest-";
  // Eight random letters keep the name apart from that of another test run, whose mutex would
  // spoil the first check. A byte of 27, for example, becomes 'b'.
  for (unsigned char c : random_bytes(8)) name += static_cast<char>('a' + c % 26);
  // Exit code 1 means the probe found no mutex and 0 that it did. This check has to come before
  // the mutex is taken.
  EXPECT_EQ(run_probe({"mutex", name}), 1) << "no such mutex yet";
  ASSERT_TRUE(hold_named_mutex(name));
  EXPECT_EQ(run_probe({"mutex", name}), 0);
}

// What the started program reads back from its command line is exactly what it was given.
TEST(Win32Desktop, StartedProgramReceivesEveryArgumentUnchanged) {
  portable::TempFolder folder("ov-args-");
  const std::filesystem::path out = folder / "received.txt";
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "say \"hi\"",
      "C:\\Program Files\\Tally\\",
      "ends in two backslashes\\\\",
      "back\\\\\"slash",
      "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2",
      "tab\there",
  };
  std::vector<std::string> probe_args = {"args", out.string()};
  probe_args.insert(probe_args.end(), args.begin(), args.end());
  ASSERT_TRUE(start_program(testing::probe_program().string(), probe_args));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(out); }));
  std::ifstream in(out, std::ios::binary);
  std::vector<std::string> received;
  // The probe's file holds one argument per line, so the empty argument shows up as an empty line
  // and no test argument may contain a line break.
  for (std::string line; std::getline(in, line);) received.push_back(line);
  EXPECT_EQ(received, args);
}

TEST(Win32Desktop, AProgramThatDoesNotExistIsReportedAsNotStarted) {
  EXPECT_FALSE(start_program("C:\\no\\such\\program.exe", {"x"}));
}

}  // namespace
}  // namespace ov::platform
