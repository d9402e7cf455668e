// Modules loaded while the program runs: only from an absolute path, and each failure a
// ModuleUnavailable that says what was missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/loadable_module.h"
#include "platform/program.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

// Built beside this test program, as the desktop module is beside the connector.
fs::path fixture() { return program_path().parent_path() / MODULE_FIXTURE_NAME; }

TEST(LoadableModuleTest, AnEntryOfAModuleBesideTheProgramIsCalledAndASecondLoadIsTheSameModule) {
  using Answer = int (*)();
  void* entry = module_entry(fixture(), "ov_fixture_answer");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(reinterpret_cast<Answer>(entry)(), 42);
  EXPECT_EQ(module_entry(fixture(), "ov_fixture_answer"), entry);
}

TEST(LoadableModuleTest, WhatCannotBeLoadedIsRefusedNamingWhatIsMissing) {
  struct Case {
    const char* what;
    fs::path file;
    const char* entry;
    std::string named;  // in the refusal's text
  };
  // From the fixture's folder, a path relative to the current folder would find it.
  fs::current_path(program_path().parent_path());
  const Case cases[] = {
      {"a relative path", fs::path(".") / MODULE_FIXTURE_NAME, "ov_fixture_answer", MODULE_FIXTURE_NAME},
      {"no such file", program_path().parent_path() / "no-such-module.bin", "ov_fixture_answer", "no-such-module.bin"},
      {"no such entry", fixture(), "ov_no_such_entry", "ov_no_such_entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      module_entry(c.file, c.entry);
      ADD_FAILURE() << "loaded";
    } catch (const ModuleUnavailable& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.named), std::string::npos) << refused.what();
    }
  }
}

}  // namespace
}  // namespace ov::platform
