// The fix library: every catalogue problem once, in its group, with the help pages' wording.
#include "repair/library.h"

#include <gtest/gtest.h>

#include <set>

namespace ov::repair {
namespace {

const LibraryItem* find_item(const std::vector<LibraryGroup>& groups, const std::string& code) {
  for (const auto& g : groups)
    for (const auto& p : g.problems)
      if (p.code == code) return &p;
  return nullptr;
}

TEST(Library, SevenGroupsHoldEveryCatalogueCodeOnce) {
  auto groups = library();
  std::vector<std::string> names;
  std::multiset<std::string> codes;
  for (const auto& g : groups) {
    names.push_back(g.name);
    for (const auto& p : g.problems) codes.insert(p.code);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Opening and reaching TallyPrime", "TallyPrime's connection settings",
                                             "Company", "Dates and amounts", "Ledgers and voucher types",
                                             "During and after a send", "This connector"}));
  EXPECT_EQ(codes.size(), diagnosis::CODE_COUNT);
  std::set<std::string> catalogue;
  for (const auto& e : diagnosis::CATALOGUE) catalogue.insert(std::string(e.code.name()));
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()), catalogue);
  for (const auto& code : catalogue) EXPECT_EQ(codes.count(code), 1u) << code;
}

size_t ellipses(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("…"); at != std::string::npos; at = text.find("…", at + 1)) ++n;
  return n;
}

// A placeholder without a value shows "…": a help page must not have one the catalogue's own
// words lack.
TEST(Library, NeutralWordingWithoutUnfilledPlaceholders) {
  for (const auto& g : library()) {
    for (const auto& p : g.problems) {
      const diagnosis::CatalogueEntry* raw = diagnosis::CATALOGUE.find(p.code);
      ASSERT_TRUE(raw) << p.code;
      std::string shown = p.title + p.why, written = raw->title + raw->why;
      for (const auto& s : p.steps) shown += s;
      for (const auto& s : raw->steps) written += s;
      EXPECT_EQ(ellipses(shown), ellipses(written)) << p.code << ": " << shown;
      EXPECT_EQ(shown.find('{'), std::string::npos) << p.code;
      ASSERT_FALSE(p.title.empty());
      EXPECT_FALSE(p.title[0] >= 'a' && p.title[0] <= 'z') << p.code << " title starts lower case";
      EXPECT_EQ(p.automatic.empty(), p.automatic_text.empty()) << p.code;
    }
  }
}

TEST(Library, ItemsAsTheHelpPagesShowThem) {
  auto groups = library();
  struct Case {
    const char* code;
    const char* title;   // nullptr: not checked
    const char* automatic;
    const char* text;
  };
  const Case cases[] = {
      {"MULTIPLE_TALLY", "Several copies of TallyPrime are open", "helps", "Brings TallyPrime to the front."},
      {"PORT_MISMATCH", "Tally is listening on port N, not 9000", "fixes", "Uses the port TallyPrime is listening on."},
      {"PARTIAL_IMPORT", "Only some vouchers got into Tally before it stopped", "fixes",
       "Marks the vouchers that got in, so sending again only sends the rest."},
      {"UPDATE_AVAILABLE", "A newer connector is available", "fixes", "Opens the download."},
      {"PORT_TAKEN", "The port TallyPrime needs is taken by another program", "fixes",
       "Moves TallyPrime and the connector to a free port, with a backup."},
      {"FIREWALL_BLOCKED", nullptr, "", ""},
      {"TALLY_NOT_INSTALLED", nullptr, "helps", "Lets you point it at TallyPrime's folder."},
  };
  for (const auto& c : cases) {
    const LibraryItem* item = find_item(groups, c.code);
    ASSERT_TRUE(item) << c.code;
    if (c.title) {
      EXPECT_EQ(item->title, c.title) << c.code;
    }
    EXPECT_EQ(item->automatic, c.automatic) << c.code;
    EXPECT_EQ(item->automatic_text, c.text) << c.code;
  }
  EXPECT_EQ(find_item(groups, "UNKNOWN")->why,
            "TallyPrime reported something the connector doesn't recognise. Its exact words are shown, so nothing is "
            "hidden.");
  EXPECT_EQ(find_item(library(9123), "PORT_MISMATCH")->title, "Tally is listening on port N, not 9123");
}

TEST(Library, JsonKeysInTheirOrderWithoutRowsOrDetail) {
  Json groups = library_json();
  ASSERT_EQ(groups.size(), 7u);
  const Json& first = groups[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : first.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "problems"}));
  keys.clear();
  for (const auto& [k, v] : first["problems"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "severity", "title", "why", "steps", "automatic", "automaticText"}));
}

}  // namespace
}  // namespace ov::repair
