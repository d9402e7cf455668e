#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "ov/build_config.h"

namespace ov::diagnosis {
namespace {

struct Expected {
  const char* code;
  std::string_view severity;
  size_t steps;
  std::set<std::string> placeholders;
};

// The catalogue in order: each code's severity, number of steps and the placeholders its
// texts use.
const std::vector<Expected> EXPECTED = {
      {"TALLY_NOT_RUNNING", BLOCKER, 3, {}},
      {"TALLY_STARTING", BLOCKER, 2, {"age"}},
      {"GATEWAY_OFF", BLOCKER, 5, {"port"}},
      {"PORT_MISMATCH", BLOCKER, 4, {"found", "port"}},
      {"TALLY_DIALOG", BLOCKER, 4, {"dialog"}},
      {"TDL_ERROR", BLOCKER, 4, {"dialog"}},
      {"TALLY_BLOCKED", BLOCKER, 4, {}},
      {"TALLY_HUNG", BLOCKER, 5, {}},
      {"TALLY_CRASHED", BLOCKER, 4, {}},
      {"TALLY_INTERNAL_ERROR", BLOCKER, 4, {"dialog"}},
      {"TALLY_NOT_INSTALLED", BLOCKER, 3, {}},
      {"MULTIPLE_TALLY", WARNING, 3, {"count", "port"}},
      {"TALLY_ELEVATED", WARNING, 3, {}},
      {"GATEWAY_OFF_SETTING", BLOCKER, 5, {"mode", "port"}},
      {"PORT_SETTING_DIFFERENT", BLOCKER, 2, {"found", "port"}},
      {"PORT_TAKEN", BLOCKER, 3, {"port", "program", "free"}},
      {"GATEWAY_NEEDS_RESTART", BLOCKER, 3, {"port"}},
      {"FIREWALL_BLOCKED", BLOCKER, 3, {"port"}},
      {"TDL_FILE_MISSING", WARNING, 2, {"count", "files"}},
      {"COMPANY_UNREADABLE", WARNING, 3, {"company"}},
      {"PENDING_IMPORT", WARNING, 2, {"count"}},
      {"STORE_NOT_SAVING", WARNING, 5, {}},
      {"NO_INTERNET", WARNING, 3, {}},
      {"UPDATE_AVAILABLE", INFO, 1, {"latest", "version"}},
      {"NO_COMPANY", BLOCKER, 3, {}},
      {"COMPANY_NOT_OPEN", BLOCKER, 3, {"company"}},
      {"SECURITY", BLOCKER, 3, {}},
      {"EDUCATIONAL_MODE", BLOCKER, 2, {}},
      {"DATE_BEFORE_BOOKS", BLOCKER, 3, {"count", "books"}},
      {"PERIOD_HIDES_DUPLICATES", WARNING, 3, {"note"}},
      {"BANK_LEDGER_NOT_BANK", BLOCKER, 3, {"ledger", "group"}},
      {"BANK_LEDGER_IS_PARTICULARS", BLOCKER, 2, {"count", "ledger"}},
      {"LEDGER_WILL_BE_CREATED", INFO, 0, {"count", "names"}},
      {"LEDGER_MISSING", BLOCKER, 3, {"ledger"}},
      {"GROUP_MISSING", BLOCKER, 3, {"group"}},
      {"VOUCHER_TYPE_MISSING", BLOCKER, 4, {"vtype", "count"}},
      {"VOUCHER_NUMBER_DUPLICATE", BLOCKER, 3, {}},
      {"AMOUNT_MISMATCH", BLOCKER, 2, {}},
      {"ZERO_AMOUNT", WARNING, 1, {"count"}},
      {"TEXT_CLEANED", INFO, 0, {"count"}},
      {"PARTIAL_IMPORT", WARNING, 2, {"landed", "sent", "rest"}},
      {"NOTHING_LANDED", INFO, 0, {}},
      {"IMPORT_UNVERIFIED", WARNING, 2, {"sent"}},
      {"TALLY_REJECTED", BLOCKER, 3, {"count", "detail"}},
      {"TALLY_REJECTED_NO_REASON", BLOCKER, 3, {"count"}},
      {"LEDGERS_NOT_CREATED", BLOCKER, 3, {"made", "asked"}},
      {"DAYBOOK_NOT_CHECKED", BLOCKER, 3, {}},
      {"DAYBOOK_CHECK_SKIPPED", WARNING, 0, {}},
      {"MASTERS_NOT_READ", BLOCKER, 2, {"list"}},
      {"UNKNOWN", BLOCKER, 3, {"detail"}},
};

std::vector<std::string> texts_of(const CatalogueEntry& e) {
  std::vector<std::string> all = {e.title, e.why};
  all.insert(all.end(), e.steps.begin(), e.steps.end());
  return all;
}

std::set<std::string> placeholders_of(const CatalogueEntry& e) {
  std::set<std::string> names;
  static const std::regex placeholder(R"(\{(\w+)\})");
  for (const auto& t : texts_of(e))
    for (std::sregex_iterator it(t.begin(), t.end(), placeholder), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

TEST(Catalogue, HoldsEveryCodeInOrder) {
  ASSERT_EQ(CATALOGUE.size(), EXPECTED.size());
  size_t i = 0;
  for (const auto& entry : CATALOGUE) {
    const auto& want = EXPECTED[i++];
    SCOPED_TRACE(want.code);
    EXPECT_EQ(entry.code, want.code);
    EXPECT_EQ(entry.severity, want.severity);
    EXPECT_FALSE(entry.title.empty());
    EXPECT_FALSE(entry.why.empty());
    EXPECT_EQ(entry.steps.size(), want.steps);
    EXPECT_EQ(placeholders_of(entry), want.placeholders);
    EXPECT_EQ(CATALOGUE.find(want.code), &entry);
  }
  EXPECT_EQ(CATALOGUE.find("NOT_A_CODE"), nullptr);
}

TEST(Catalogue, TextsKeepTheirTypographicCharacters) {
  for (const auto& entry : CATALOGUE) {
    for (const auto& t : texts_of(entry)) {
      SCOPED_TRACE(entry.code + ": " + t);
      // Straight double quotes, "->", "--" or "..." would mean a typographic character was lost.
      for (const char* plain : {"\"", "->", "--", "...", "@"}) EXPECT_EQ(t.find(plain), std::string::npos) << plain;
      std::string braces_left = std::regex_replace(t, std::regex(R"(\{\w+\})"), "");
      EXPECT_EQ(braces_left.find_first_of("{}"), std::string::npos);
    }
  }
}

TEST(Catalogue, ExactTexts) {
  auto step = [](const char* code, size_t n) { return CATALOGUE.find(code)->steps.at(n); };
  EXPECT_EQ(CATALOGUE.find("TALLY_BLOCKED")->why,
            "TallyPrime is open and its port is on, but it isn't replying. It is almost always sitting on a screen "
            "that waits for you \u2014 a question, a report left open, or the Select Company list.");
  EXPECT_EQ(step("GATEWAY_OFF", 0), "In TallyPrime press F1 (Help) \u2192 Settings \u2192 Connectivity.");
  EXPECT_EQ(step("GATEWAY_OFF", 2), "Set \u201cTallyPrime is acting as\u201d to Both, and Port to {port}.");
  EXPECT_EQ(step("LEDGER_MISSING", 0),
            "Choose an existing ledger for those rows in Particulars (ledger), or use \u201c+ Create new "
            "ledger\u2026\u201d.");
  EXPECT_EQ(CATALOGUE.find("TALLY_HUNG")->why,
            "Windows reports TallyPrime as \u201cNot Responding\u201d. It is stuck and won't recover by waiting.");
  EXPECT_EQ(step("STORE_NOT_SAVING", 2),
            "Make sure the file isn't read-only: open %LOCALAPPDATA%\\OrdovanTallyConnector, right-click state.json "
            "\u2192 Properties \u2192 untick Read-only.");
  EXPECT_EQ(CATALOGUE.find("PERIOD_HIDES_DUPLICATES")->why, "{note}");
  EXPECT_EQ(CATALOGUE.find("TALLY_REJECTED")->why, "Tally gave this reason: \u201c{detail}\u201d.");
}

TEST(Catalogue, HostNamesComeFromTheBuildSettings) {
  std::string site = host_of(build::SITE_URL);
  ASSERT_FALSE(site.empty());
  EXPECT_EQ(CATALOGUE.find("NO_INTERNET")->title, "The website " + site + " can't be reached");
  EXPECT_EQ(CATALOGUE.find("NO_INTERNET")->steps.at(1),
            "If you use a proxy, office firewall or antivirus web protection, allow OrdovanConnector.exe to reach " +
                site + ".");
  EXPECT_EQ(CATALOGUE.find("TALLY_NOT_INSTALLED")->steps.at(1),
            std::string("Otherwise install TallyPrime from ") + build::TALLY_MAKER_SITE + " and open it once.");
}

TEST(Catalogue, HostOfASiteAddress) {
  struct Case {
    const char* url;
    const char* host;
  };
  const Case cases[] = {
      {"https://ordovan.example.com", "ordovan.example.com"},
      {"https://ordovan.example.com/", "ordovan.example.com"},
      {"https://ordovan.example.com:8443/app?x=1", "ordovan.example.com"},
      {"http://user@books.example.org#top", "books.example.org"},
      {"example.net", "example.net"},
      {"https://[::1]:5000", "[::1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.url), c.host) << c.url;
}

}  // namespace
}  // namespace ov::diagnosis
