/*
 * Checks a search for many patterns at once over raw bytes: patterns are added first, build()
 * comes next, and only then is a text searched. The tests gather the callback's id and end-offset
 * pairs through one helper and compare the whole list, so order counts as much as content.
 */
#include "pipeline/pattern_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ov::pipeline {
namespace {

using Occurrence = std::pair<int, size_t>;  // pattern id, end offset

std::vector<Occurrence> occurrences(const PatternSet& set, std::string_view text) {
  std::vector<Occurrence> found;
  set.search(text, [&](int id, size_t end) {
    found.emplace_back(id, end);
    return true;
  });
  return found;
}

TEST(PatternSet, ReportsEveryOverlappingOccurrence) {
  PatternSet set;
  int he = set.add("he"), she = set.add("she"), his = set.add("his"), hers = set.add("hers");
  set.build();
  // "ushers": she and he end at 4, hers at 6; longer patterns come first at one end.
  EXPECT_EQ(occurrences(set, "ushers"), (std::vector<Occurrence>{{she, 4}, {he, 4}, {hers, 6}}));
  EXPECT_EQ(occurrences(set, "hishe"), (std::vector<Occurrence>{{his, 3}, {she, 5}, {he, 5}}));
  EXPECT_TRUE(occurrences(set, "xyz").empty());
  EXPECT_TRUE(occurrences(set, "").empty());
}

TEST(PatternSet, RepeatsShareAnIdAndEmptyPatternsAreRefused) {
  PatternSet set;
  EXPECT_EQ(set.add("abc"), 0);
  EXPECT_EQ(set.add("b"), 1);
  EXPECT_EQ(set.add("abc"), 0);
  EXPECT_EQ(set.add(""), -1);
  set.build();
  EXPECT_EQ(set.length(0), 3u);
  EXPECT_EQ(occurrences(set, "abcabc"), (std::vector<Occurrence>{{1, 2}, {0, 3}, {1, 5}, {0, 6}}));
}

TEST(PatternSet, EmptySetFindsNothingAndSearchCanStop) {
  PatternSet none;
  none.build();
  EXPECT_TRUE(occurrences(none, "anything").empty());

  PatternSet set;
  set.add("a");
  set.build();
  int calls = 0;
  // The callback answers false on its second call, which ends the search with two of the four
  // possible matches unreported.
  set.search("aaaa", [&](int, size_t) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

TEST(PatternSet, MatchesRawBytesIncludingHighOnes) {
  PatternSet set;
  int cafe = set.add("caf\xc3\xa9");
  // The length is given because a plain C string would end at the leading zero byte.
  int nul = set.add(std::string_view("\0x", 2));
  set.build();
  // The first part is nine bytes, two of them for the accented letter, so the matches end at 8 and
  // at 9 + 2 = 11.
  std::string text = std::string("le caf\xc3\xa9 ") + std::string("\0x", 2);
  EXPECT_EQ(occurrences(set, text), (std::vector<Occurrence>{{cafe, 8}, {nul, 11}}));
}

}  // namespace
}  // namespace ov::pipeline
