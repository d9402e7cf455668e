/*
 * Checks how addresses, origins and the data folder are worked out from given or environment
 * values. The address and origin tests pass optional texts and compare the result with the
 * built-in sites, while the folder tests point LOCALAPPDATA or HOME at a temporary folder. The
 * last test opens a default Store there, which ties the resolved folder to the file that the store
 * reads and first writes.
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
  // " 1" and "1 " count as other values: this setting is compared as given, without the trimming
  // that the API base gets.
  for (const char* other : {"", "true", "0", " 1", "1 ", "yes"}) EXPECT_EQ(allowed_origins(other), sites) << other;
  EXPECT_EQ(allowed_origins("1"), dev);
}

TEST(AppDataDir, LivesInLocalAppDataAndIsCreated) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", (tmp / "Local").string());
  auto dir = app_data_dir();
  EXPECT_EQ(dir, tmp / "Local" / "OrdovanTallyConnector");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(state_file(), dir / "state.json");
}

TEST(AppDataDir, FallsBackToDotConfigInHomeWhenLocalAppDataIsEmpty) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", "");
  ScopedEnv home("HOME", tmp.path().string());
  auto dir = app_data_dir();
  EXPECT_EQ(dir, tmp / ".config" / "OrdovanTallyConnector");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(AppDataDir, AFreshStoreReadsAsSignedOutAndWritesOnTheFirstChange) {
  TempFolder tmp;
  ScopedEnv base("LOCALAPPDATA", tmp.path().string());
  Store store;
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "OrdovanTallyConnector"));
  EXPECT_EQ(store.path(), tmp / "OrdovanTallyConnector" / "state.json");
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
