// Fetching, caching and reading the remote configuration, and the update test.
#include <chrono>

#include "app/config.h"
#include "service/remote_config.h"
#include "bridge_fixture.h"

namespace ov::bridge::testing {
namespace {

using service::DEFAULT_CONFIG;
using service::effective_api_base;
using service::fetch_config;
using service::update_required;

using namespace std::chrono_literals;

const std::string CONFIG = "/api/tally-connector/config";

TEST(UpdateRequired, ComparesWithThisVersion) {
  ASSERT_EQ(app::VERSION, "4.5");
  struct Case {
    const char* min_version;
    bool required;
  } cases[] = {
      {"4.5.1", true}, {"4.6", true},    {"10", true},   {"5", true},      {"4.5", false},
      {"4.5.0", false}, {"4.5.0.9", false}, {"4.x", false}, {"4.4.99", false}, {"1.0.0", false},
      {"", false},     {"garbage", false},
  };
  for (const auto& c : cases) EXPECT_EQ(update_required(c.min_version), c.required) << c.min_version;
}

TEST(EffectiveApiBase, TrimsAndFallsBack) {
  const std::string fallback = "https://site.example.com";
  struct Case {
    const char* name;
    Json api_base;
    std::string expected;
  } cases[] = {
      {"blanks and a trailing slash", "  https://api.example.com/  ", "https://api.example.com"},
      {"several trailing slashes", "https://api.example.com///", "https://api.example.com"},
      {"empty", "", fallback},
      {"only blanks", "   ", fallback},
      {"null", nullptr, fallback},
      {"not a text", 42, fallback},
      {"loopback over http", "http://127.0.0.1:8790/", "http://127.0.0.1:8790"},
      {"localhost in capitals", "HTTP://LOCALHOST:8790", "HTTP://LOCALHOST:8790"},
      {"plain http elsewhere", "http://api.example.com", fallback},
      {"a host that only begins like this computer", "http://localhost.example.com", fallback},
      {"a host that only begins like loopback", "http://127.0.0.1.example.com:80", fallback},
  };
  for (const auto& c : cases) EXPECT_EQ(effective_api_base(c.api_base, fallback), c.expected) << c.name;
  EXPECT_EQ(effective_api_base(Json(), "https://site.example.com/"), "https://site.example.com");
}

class RemoteConfigTest : public BridgeTest {
 protected:
  Json fetch() { return fetch_config(service_.base_url(), 1000ms); }
  Json defaults() {
    Json d = DEFAULT_CONFIG();
    d["effectiveApiBase"] = service_.base_url();
    return d;
  }
};

TEST_F(RemoteConfigTest, PublishedMembersLieOverTheDefaults) {
  service_.set_config(Json{{"minVersion", "4.0"}, {"requireLogin", false}, {"banner", "extra"}});
  Json c = fetch();
  EXPECT_EQ(c["minVersion"], "4.0");
  EXPECT_EQ(c["requireLogin"], false);
  EXPECT_EQ(c["loginPath"], "/api/auth/login");
  EXPECT_EQ(c["banner"], "extra") << "unknown members stay";
  EXPECT_EQ(c["effectiveApiBase"], service_.base_url());
}

TEST_F(RemoteConfigTest, ApiBaseChangesOnlyTheEffectiveBase) {
  service_.set_config(Json{{"apiBase", " https://api.example.com/ "}});
  Json c = fetch();
  EXPECT_EQ(c["apiBase"], " https://api.example.com/ ");
  EXPECT_EQ(c["effectiveApiBase"], "https://api.example.com");
}

TEST_F(RemoteConfigTest, AnyFailureGivesTheDefaults) {
  struct Case {
    const char* name;
    sim::ServiceFault fault;
  } cases[] = {
      {"server error", sim::ServiceFault::with_status(500)},
      {"not found", sim::ServiceFault::with_status(404, R"({"minVersion":"9"})")},
      {"200 that is not JSON", sim::ServiceFault::not_json(200)},
      {"200 with a JSON array", sim::ServiceFault::with_status(200, R"(["minVersion"])")},
      {"redirect, not followed", sim::ServiceFault::redirect("/elsewhere")},
      {"no answer", sim::ServiceFault::hang()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_.set_fault(CONFIG, c.fault);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(), defaults());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    service_.clear_faults();
  }
}

TEST_F(RemoteConfigTest, UnreachableServiceGivesTheDefaults) {
  std::string base = service_.base_url();
  service_.stop();
  Json expected = DEFAULT_CONFIG();
  expected["effectiveApiBase"] = base;
  EXPECT_EQ(fetch_config(base, 1000ms), expected);
}

TEST_F(RemoteConfigTest, GetConfigFetchesOnlyWhenOlderThanItsAge) {
  state_->get_config();
  state_->get_config();
  EXPECT_EQ(service_.count_calls(CONFIG), 1);
  clock_->advance(CONFIG_MAX_AGE - 1);
  state_->get_config();
  EXPECT_EQ(service_.count_calls(CONFIG), 1);
  clock_->advance(1);
  state_->get_config();
  EXPECT_EQ(service_.count_calls(CONFIG), 2);
}

TEST_F(RemoteConfigTest, RefreshKeepsTheRecordInTheStore) {
  service_.set_config(Json{{"message", "hello"}});
  Json c = state_->refresh_config();
  ASSERT_TRUE(store_->config().has_value());
  EXPECT_EQ(*store_->config(), c);
  EXPECT_EQ(state_->config_snapshot(), c);
}

TEST_F(RemoteConfigTest, AStoredConfigurationIsRefreshedAtTheFirstRead) {
  EXPECT_TRUE(store_->set_config(Json{{"message", "from last run"}, {"effectiveApiBase", "https://old.example.com"}}));
  BridgeOptions options;
  options.api_base = service_.base_url();
  options.clock = clock_;
  BridgeState restarted(*store_, options);
  EXPECT_EQ(restarted.config_snapshot()["message"], "from last run");
  service_.set_config(Json{{"message", "fresh"}});
  EXPECT_EQ(restarted.get_config()["message"], "fresh");
}

TEST_F(RemoteConfigTest, AFailedRefreshStoresTheDefaults) {
  service_.set_fault(CONFIG, sim::ServiceFault::with_status(503));
  EXPECT_EQ(state_->refresh_config(), defaults());
  EXPECT_EQ(*store_->config(), defaults());
}

}  // namespace
}  // namespace ov::bridge::testing
