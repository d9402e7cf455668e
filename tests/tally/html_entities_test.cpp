#include <gtest/gtest.h>

#include "tally/html_entities.h"

namespace ov::tally {
namespace {

// Expected values are what an HTML5 parser makes of the text (checked against the standard's
// algorithm).
TEST(ResolveHtmlReferences, AsHtml5Does) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ledger &apos;Cash&apos; does not exist", "Ledger 'Cash' does not exist"},
      {"A &amp; B &#39;x&#x27;", "A & B 'x'"},
      {"&nbsp;&copy;&euro;&rupee;", "\xC2\xA0\xC2\xA9\xE2\x82\xAC&rupee;"},
      {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},                 // two code points
      {"&amp &lt3 &copyright", "& <3 \xC2\xA9right"},            // legacy names, longest prefix
      {"&notit; &notin;", "\xC2\xACit; \xE2\x88\x89"},
      {"&unknown; & &; &#; &#x;", "&unknown; & &; &#; &#x;"},
      {"&#128; &#x80; &#150;", "\xE2\x82\xAC \xE2\x82\xAC \xE2\x80\x93"},  // Windows-1252 remapping
      {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"[&#1;] [&#xFFFE;] [&#x7F;]", "[] [] []"},
      {"&#65&#66;", "AB"},
      {"&#13;", "\r"},
      {"no references", "no references"},
      {"&", "&"},
      {"caf\xC3\xA9 &eacute", "caf\xC3\xA9 \xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_html_references(c.in), c.out) << c.in;
}

TEST(ResolveHtmlReferences, HasTheWholeNamedTable) {
  // A few names from across the standard's table, well beyond the XML five.
  EXPECT_EQ(resolve_html_references("&zwnj;&Zopf;&ffllig;&LeftArrowRightArrow;&bne;&fjlig;"),
            "\xE2\x80\x8C\xE2\x84\xA4\xEF\xAC\x84\xE2\x87\x86=\xE2\x83\xA5" "fj");
}

}  // namespace
}  // namespace ov::tally
