#include <gtest/gtest.h>

#include "tally/xml_escape.h"

namespace ov::tally {
namespace {

struct EscapeCase {
  const char* label;
  std::string in;
  std::string text;       // escape_xml
  std::string attribute;  // escape_xml_attribute
  bool needs_cleaning;
};

TEST(EscapeXml, CleansAndEscapesOutgoingText) {
  const EscapeCase cases[] = {
      {"markup and a line break", "Tea & <Coffee>\r\nShop", "Tea &amp; &lt;Coffee&gt; Shop",
       "Tea &amp; &lt;Coffee&gt; Shop", false},
      {"quotes stay in text", "O'Neil \"Ltd\"", "O'Neil \"Ltd\"", "O'Neil &quot;Ltd&quot;", false},
      {"tab survives", "a\tb", "a\tb", "a\tb", false},
      {"lone LF and CR", "a\nb\rc", "a bc", "a bc", false},
      {"empty", "", "", "", false},
      {"bell and delete dropped", "a\x07" "b\x7f" "c", "abc", "abc", true},
      {"NUL dropped", std::string("a\0b", 3), "ab", "ab", true},
      {"U+FFFE and U+FFFF dropped", "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz", "xyz", true},
      {"lone surrogate as three bytes dropped", "x\xED\xA0\x80y\xED\xBF\xBFz", "xyz", "xyz", true},
      {"NEXT LINE is a line break", "a\xC2\x85" "b", "a b", "a b", false},
      {"the other C1 controls are dropped as the C0 ones", "a\xC2\x80" "b\xC2\x9F" "c\xC2\xA0" "d",
       "abc\xC2\xA0" "d", "abc\xC2\xA0" "d", true},
      {"rupee sign and emoji stay", "\xE2\x82\xB9 5 \xF0\x9F\x98\x80", "\xE2\x82\xB9 5 \xF0\x9F\x98\x80",
       "\xE2\x82\xB9 5 \xF0\x9F\x98\x80", false},
      {"malformed bytes become U+FFFD", "a\xC3" "b\xFF", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD",
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", true},
      {"no trimming or collapsing", "  two  spaces  ", "  two  spaces  ", "  two  spaces  ", false},
      {"entity-looking text is escaped again", "&amp;", "&amp;amp;", "&amp;amp;", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_xml(c.in), c.text) << c.label;
    EXPECT_EQ(escape_xml_attribute(c.in), c.attribute) << c.label;
    EXPECT_EQ(needs_cleaning(c.in), c.needs_cleaning) << c.label;
  }
}

}  // namespace
}  // namespace ov::tally
