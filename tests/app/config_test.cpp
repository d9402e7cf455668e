/*
 * Checks how environment variables become the connector's settings, and how a new Store starts
 * from them. The first two tests pass values straight to resolve_api_base and allowed_origins. The
 * others set variables through ScopedEnv and call read_environment, so they depend on state shared
 * by the whole process and should not run on parallel threads within it.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "app/store.h"
#include "ov/build_config.h"
#include "temp_folder.h"

namespace ov::app {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(ResolveApiBase, AcceptsOnlySecureOrLocalAddresses) {
  const std::string site = SITE_URL();
  struct Case {
    std::optional<std::string> value;
    std::string expected;
  } cases[] = {
      {std::nullopt, site},
      {"", site},
      {"  \t ", site},
      {"///", site},
      {"https://api.example.org///", "https://api.example.org"},
      {"  https://api.example.org/v2/ \n", "https://api.example.org/v2"},
      {"HTTPS://Api.Example.org", "HTTPS://Api.Example.org"},
      {"http://api.example.org", site},
      {"http://10.0.0.5:5000", site},
      {"HTTP://LOCALHOST:5001", "HTTP://LOCALHOST:5001"},
      {"http://localhost", "http://localhost"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"ftp://files.example.org", site},
      {"api.example.org", site},
  };
  for (const auto& c : cases) {
    // Keeps an unset variable apart from an empty one; the view points into the table entry, which
    // outlives the call.
    auto arg = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    EXPECT_EQ(resolve_api_base(arg), c.expected) << (c.value ? *c.value : "(unset)");
  }
}

TEST(AllowedOrigins, AddsTheDevelopmentOriginsOnlyForExactlyOne) {
  const std::string site = SITE_URL();
  const std::string second = build::SECOND_SITE_URL;
  const std::vector<std::string> sites = {site, "https://www." + site.substr(8), second,
                                          "https://www." + second.substr(8)};
  std::vector<std::string> dev = sites;
  dev.push_back("http://localhost:5000");
  dev.push_back("http://127.0.0.1:5000");

  EXPECT_EQ(allowed_origins(std::nullopt), sites);
  // Blanks are not trimmed here, unlike in the API address: " 1" and "1 " leave the development
  // origins out.
  for (const char* other : {"", "true", "0", " 1", "1 ", "yes"}) EXPECT_EQ(allowed_origins(other), sites) << other;
  EXPECT_EQ(allowed_origins("1"), dev);
}

// Reading the surroundings leaves no trace: a `--version` or a read-only `status` makes no folder.
TEST(AppDataDir, LivesInLocalAppDataAndReadingItCreatesNothing) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", (tmp / "Local").string());
  const Environment env = read_environment();
  EXPECT_EQ(env.data_dir, tmp / "Local" / "OrdovanTallyConnector");
  EXPECT_EQ(env.state_file(), env.data_dir / "state.json");
  EXPECT_FALSE(std::filesystem::exists(tmp / "Local"));
}

TEST(AppDataDir, FallsBackToDotConfigInHomeWhenLocalAppDataIsEmpty) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", "");
  ScopedEnv home("HOME", tmp.path().string());
  EXPECT_EQ(read_environment().data_dir, tmp / ".config" / "OrdovanTallyConnector");
}

TEST(ReadEnvironment, TakesTheVariablesAsTheyAreWhenReadAndANewKeyEachTime) {
  ScopedEnv base("OV_API_BASE", "http://localhost:5000/");
  ScopedEnv dev("OV_DEV", "1");
  const Environment first = read_environment();
  EXPECT_EQ(first.api_base, "http://localhost:5000");
  EXPECT_EQ(first.allowed_origins, allowed_origins("1"));
  // The key has a fixed length and uses only letters, digits, "-" and "_", so it can stand in a
  // URL without escaping.
  EXPECT_EQ(first.local_key.size(), 43u);
  EXPECT_EQ(first.local_key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // Each read makes another key, so code that must agree on one has to share a single Environment.
  EXPECT_NE(read_environment().local_key, first.local_key);
  {
    ScopedEnv unset_base("OV_API_BASE", std::nullopt);
    ScopedEnv unset_dev("OV_DEV", std::nullopt);
    const Environment plain = read_environment();
    EXPECT_EQ(plain.api_base, SITE_URL());
    EXPECT_EQ(plain.allowed_origins, allowed_origins(std::nullopt));
  }
}

TEST(AppDataDir, AFreshStoreMakesTheFolderReadsAsSignedOutAndWritesOnTheFirstChange) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", tmp.path().string());
  Store store(read_environment().state_file());
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "OrdovanTallyConnector"));
  EXPECT_EQ(store.path(), tmp / "OrdovanTallyConnector" / "state.json");
  // This check must come before set_company, since the constructor makes only the folder and the
  // first change writes the file.
  EXPECT_FALSE(std::filesystem::exists(store.path()));
  EXPECT_EQ(store.token(), "");
  EXPECT_FALSE(store.user());
  EXPECT_FALSE(store.config());
  EXPECT_EQ(store.company(), "");
  EXPECT_EQ(store.tally_port(), 0);
  EXPECT_EQ(store.tally_exe(), "");
  EXPECT_TRUE(store.imported_keys("").empty());
  EXPECT_TRUE(store.vouchers("").empty());
  EXPECT_TRUE(store.pending_imports("").empty());

  EXPECT_TRUE(store.set_company("Acme"));
  EXPECT_TRUE(std::filesystem::exists(store.path()));
  EXPECT_EQ(store.save_error(), "");
}

}  // namespace
}  // namespace ov::app
