#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "ov/build_config.h"

namespace ov::diagnosis {
namespace {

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

// The names a caller may give a placeholder. A text asking for another would show "…" to the user.
const std::set<std::string> PLACEHOLDERS = {"age",   "asked", "books",   "company", "count", "detail", "dialog",
                                            "files", "found", "free",    "group",   "landed", "latest", "ledger",
                                            "list",  "made",  "mode",    "names",   "note",  "port",   "program",
                                            "rest",  "sent",  "since",   "version", "vtype"};

TEST(Catalogue, EveryCodeHasItsTextsInTheOrderOfTheCodes) {
  ASSERT_EQ(CATALOGUE.size(), CODE_COUNT);
  std::set<std::string_view> seen;
  size_t i = 0;
  for (const auto& entry : CATALOGUE) {
    SCOPED_TRACE(std::string(CODE_NAMES[i]));
    EXPECT_EQ(entry.code.index(), i++);
    EXPECT_TRUE(seen.insert(entry.code.name()).second) << "a code twice";
    EXPECT_FALSE(entry.title.empty());
    EXPECT_FALSE(entry.why.empty());
    EXPECT_TRUE(entry.severity == BLOCKER || entry.severity == WARNING || entry.severity == INFO);
    // A blocker or a warning tells the user what to do; a note may stand alone.
    if (entry.severity != INFO) {
      EXPECT_FALSE(entry.steps.empty());
    }
    for (const auto& step : entry.steps) EXPECT_FALSE(step.empty());
    for (const auto& name : placeholders_of(entry)) EXPECT_TRUE(PLACEHOLDERS.count(name)) << "{" << name << "}";
    EXPECT_EQ(CATALOGUE.find(entry.code.name()), &entry);
  }
  EXPECT_EQ(CATALOGUE.find("NOT_A_CODE"), nullptr);
}

TEST(Catalogue, TextsKeepTheirTypographicCharacters) {
  for (const auto& entry : CATALOGUE) {
    for (const auto& t : texts_of(entry)) {
      SCOPED_TRACE(std::string(entry.code.name()) + ": " + t);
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
            "Choose an existing ledger for those rows in the Ledger column, or use \u201c+ Create new "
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
