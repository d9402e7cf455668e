#include <gtest/gtest.h>

#include "tally/reply_decoding.h"

namespace ov::tally {
namespace {

// `text` (ASCII and two-byte UTF-8 only, or \u escapes below U+10000) as UTF-16 bytes.
std::string utf16(const std::u16string& text, bool little_endian) {
  std::string out;
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

TEST(Decode, Utf16Utf8AndWindows1252) {
  const std::string cafe = "<A>Caf\xC3\xA9 Delhi \xE2\x80\x93 \xE0\xA4\xB6\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xBE</A>\r\n";
  const std::u16string units = u"<A>Caf\u00e9 Delhi \u2013 \u0936\u0930\u094d\u092e\u093e</A>\r\n";
  struct Case {
    const char* label;
    std::string bytes, text;
  } cases[] = {
      {"UTF-16LE with a byte order mark", "\xFF\xFE" + utf16(units, true), cafe},
      {"UTF-16LE without one", utf16(units, true), cafe},
      {"UTF-16BE with a byte order mark", "\xFE\xFF" + utf16(units, false), cafe},
      {"UTF-16BE without one", utf16(units, false), cafe},
      {"a surrogate pair, a lone surrogate, an odd last byte",
       utf16(u"<ENVELOPE><A>\U0001F600\xD800</A></ENVELOPE>", true) + "x",
       "<ENVELOPE><A>\xF0\x9F\x98\x80\xEF\xBF\xBD</A></ENVELOPE>\xEF\xBF\xBD"},
      {"UTF-8 as it is", cafe, cafe},
      {"UTF-8 without its byte order mark", "\xEF\xBB\xBF<A/>", "<A/>"},
      {"Windows-1252: the dash is a dash", "caf\xE9 \x96 \x80", "caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC"},
      {"an undefined byte is its C1 control", "a\x81", "a\xC2\x81"},
      {"an encoded surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"empty", "", ""},
      {"a NUL in UTF-8 is no UTF-16", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"UTF-8 with NULs after markup is no UTF-16", std::string("<ENVELOPE>\0\0</ENVELOPE>", 23),
       std::string("<ENVELOPE>\0\0</ENVELOPE>", 23)},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.text) << c.label;
}

// The reserved mark of a control character (tally/reserved_marks.h): U+FDD0 plus its value.
std::string mark(unsigned control) { return std::string("\xEF\xB7") + char(0x90 + control); }

TEST(Sanitize, RemovesControlsAndReferencesToInvalidCharactersAndMarksReservedValues) {
  struct Case {
    const char* label;
    std::string in, out;
  } cases[] = {
      {"references of the edge-case list", "a&#1;b&#x9;c&#xD800;d&#65534;e&#x1F600;f",
       "a" + mark(1) + "b&#x9;cde&#x1F600;f"},
      {"TallyPrime's reserved value", "<GSTCLASS>&#4; Not Applicable</GSTCLASS>",
       "<GSTCLASS>" + mark(4) + " Not Applicable</GSTCLASS>"},
      {"raw U+0001 removed, tab LF CR kept", "x\x01y\tz\n\r", "xy\tz\n\r"},
      {"a mark the reply wrote itself is removed, U+FDF0 stays", "a" + mark(4) + "b\xEF\xB7\xB0", "ab\xEF\xB7\xB0"},
      {"twenty decimal digits", "<A>&#12345678901234567890;</A>", "<A></A>"},
      {"long hex run", "&#x000000000000000041;&#x1000000000000000000041;", "&#x000000000000000041;"},
      {"valid references kept letter for letter", "&#x00041;&#0065;&#xa9;&#XA0;", "&#x00041;&#0065;&#xa9;&#XA0;"},
      {"upper-case X is no reference", "&#X1;", "&#X1;"},
      {"named entities and U+FFFE stay", "&amp;&nbsp;\xEF\xBF\xBE", "&amp;&nbsp;\xEF\xBF\xBE"},
      {"reference formed once a control is gone", "&\x02#1;", mark(1)},
      {"unterminated and empty references stay", "&#1&#;&#x;&#", "&#1&#;&#x;&#"},
      {"ampersand run", "&&#0;&", "&" + mark(0) + "&"},
      {"after a removed reference the rest is plain", "&#&#xD800;38;", "&#38;"},
      {"a mark ends what precedes it", "&#&#1;38;", "&#" + mark(1) + "38;"},
      {"boundary code points", "&#xD7FF;&#xE000;&#xFFFD;&#xFFFF;&#x10FFFF;&#x110000;&#31;&#32;",
       "&#xD7FF;&#xE000;&#xFFFD;&#x10FFFF;" + mark(31) + "&#32;"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize(c.in), c.out) << c.label;
  EXPECT_EQ(strip_invalid_refs("a\x01&#1;b"), "a\x01" + mark(1) + "b");  // controls are sanitize's other step
}

TEST(ValidXmlCodepoint, Ranges) {
  for (char32_t ok : {9u, 10u, 13u, 0x20u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu})
    EXPECT_TRUE(valid_xml_codepoint(ok)) << uint32_t(ok);
  for (char32_t bad : {0u, 8u, 11u, 12u, 0x1Fu, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x110000u})
    EXPECT_FALSE(valid_xml_codepoint(bad)) << uint32_t(bad);
}

TEST(Parse, WrapsRunsOfElementsAndGivesUpOnNonXml) {
  struct Case {
    std::string text;
    const char* root;  // nullptr: no tree
  } cases[] = {
      {"<ENVELOPE><A/></ENVELOPE>", "ENVELOPE"},
      {"<?xml version=\"1.0\"?>\n<ENVELOPE/>\n", "ENVELOPE"},
      {"<A>1</A><B>2</B>", "ROOT"},
      {"<A>1</A>trailing words", "ROOT"},
      {"Internal error", "ROOT"},
      {"", "ROOT"},
      {"<A><B></A>", nullptr},
      {"<<<>>>", nullptr},
      {"<A attr=\"unclosed></A>", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.text);
    if (!c.root) {
      EXPECT_EQ(parsed, nullptr) << c.text;
    } else {
      ASSERT_NE(parsed, nullptr) << c.text;
      EXPECT_STREQ(parsed->root().name(), c.root) << c.text;
    }
  }
  auto two = parse("<A>1</A><B>2</B>");
  EXPECT_STREQ(two->root().child("B").child_value(), "2");
}

}  // namespace
}  // namespace ov::tally
