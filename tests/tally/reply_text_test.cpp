/*
 * Exercises the helpers that read a reply as plain text, without building a tree: finding an
 * element's content, resolving references, reading counts, collecting line errors and cutting by
 * characters. Because they scan text, the tables concentrate on cut-off tags, look-alike names and
 * malformed numbers, where a scanner must skip or give up without failing.
 */
#include <gtest/gtest.h>

#include "tally/reply_text.h"

namespace ov::tally {
namespace {

// A missing or unfinished element gives nullopt, while an empty or self-closing one gives an empty
// string. The self-closing case also shows that the search ends there and does not run on to the
// later RESULT.
TEST(FirstResultContent, FindsTheFirstResultElementWithOrWithoutAttributes) {
  struct Case {
    const char* label;
    std::string raw;
    std::optional<std::string> content;
  } cases[] = {
      {"typed, as TallyPrime writes it", "<DATA><RESULT TYPE=\"String\">Acme Traders</RESULT></DATA>", "Acme Traders"},
      {"plain", "<RESULT>Acme</RESULT>", "Acme"},
      {"line breaks kept", "<RESULT>\n  Acme\n</RESULT>", "\n  Acme\n"},
      {"first of two", "<RESULT>A</RESULT><RESULT>B</RESULT>", "A"},
      {"'>' inside an attribute", "<RESULT NOTE='a>b'>X</RESULT>", "X"},
      {"empty element", "<RESULT TYPE=\"String\"></RESULT>", ""},
      {"self-closing", "<RESULT TYPE=\"String\"/><RESULT>late</RESULT>", ""},
      {"other tags with the prefix skipped", "<RESULTS>no</RESULTS><RESULT>yes</RESULT>", "yes"},
      {"never closed", "<RESULT>Acme", std::nullopt},
      {"opening tag cut off", "<RESULT TYPE=\"String", std::nullopt},
      {"absent", "<ENVELOPE/>", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = first_result_content(c.raw);
    // Presence is compared apart from content, so that nullopt cannot pass for an empty string.
    EXPECT_EQ(got.has_value(), c.content.has_value()) << c.label;
    if (got && c.content) {
      EXPECT_EQ(std::string(*got), *c.content) << c.label;
    }
  }
}

TEST(ResolveXmlReferences, PredefinedAndNumericOnly) {
  EXPECT_EQ(resolve_xml_references("Tea &amp; Co &lt;&gt;&quot;&apos;"), "Tea & Co <>\"'");
  EXPECT_EQ(resolve_xml_references("&#65;&#x42;&#x1F600;"), "AB\xF0\x9F\x98\x80");
  // A name outside XML's five, a reference to a forbidden character and references lacking the
  // semicolon all stay letter for letter.
  EXPECT_EQ(resolve_xml_references("&nbsp; &#1; &#65 & &amp"), "&nbsp; &#1; &#65 & &amp");
}

// A malformed occurrence is passed over, so "x" followed by 4 reads 4, and with no good one the
// count is 0. Numbers too large for long long stop at its limits. An opening tag with attributes
// does not match.
TEST(ReadCount, FirstWellFormedOccurrence) {
  struct Case {
    std::string raw;
    long long count;
  } cases[] = {
      {"<CREATED>3</CREATED>", 3},
      {"<CREATED> \n 12 \t</CREATED>", 12},
      {"<CREATED>-1</CREATED>", -1},
      {"<CREATED>x</CREATED><CREATED>4</CREATED>", 4},
      {"<CREATED>- 1</CREATED>", 0},
      {"<CREATED>1.5</CREATED>", 0},
      {"<CREATED>7</CREATED><CREATED>8</CREATED>", 7},
      {"<CREATED TYPE=\"Number\">5</CREATED>", 0},
      {"<CREATED>99999999999999999999999</CREATED>", LLONG_MAX},
      {"<CREATED>-99999999999999999999999</CREATED>", LLONG_MIN},
      {"<ALTERED>1</ALTERED>", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(read_count(c.raw, "CREATED"), c.count) << c.raw;
}

TEST(LineErrorStretches, InOrderAndWhole) {
  // The third element is never closed, so only two stretches come back, with their inner
  // whitespace untouched.
  auto got = line_error_stretches("<LINEERROR> one </LINEERROR>x<LINEERROR>two\nlines</LINEERROR><LINEERROR>open");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], " one ");
  EXPECT_EQ(got[1], "two\nlines");
  EXPECT_TRUE(line_error_stretches("<LINEERROR/>").empty());
}

TEST(FirstCharacters, CountsCodePointsNotBytes) {
  // Four characters here take eight bytes: two of one byte, one of two and one of four. The "z" is
  // the fifth and is cut.
  EXPECT_EQ(first_characters("ab\xC3\xA9\xF0\x9F\x98\x80z", 4), "ab\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(first_characters("abc", 10), "abc");
  EXPECT_EQ(first_characters("abc", 0), "");
}

}  // namespace
}  // namespace ov::tally
