#include "repair/tally_ini.h"

#include <gtest/gtest.h>

#include "repair/ini_encodings.h"

#include <string>
#include <vector>

namespace ov::repair {
namespace {

using namespace std::string_literals;

std::string in(IniEncoding encoding, const std::string& utf8) { return testing::encoded(encoding, utf8); }

TallyIni ini_of(std::string bytes) { return TallyIni::from_bytes("tally.ini", std::move(bytes)); }

const auto& ENCODINGS = testing::UNICODE_ENCODINGS;

struct EndingCase {
  const char* name;
  std::string text;       // the file, as UTF-8
  std::string expected;   // after setting ServerPort to 9001
};
const EndingCase ENDINGS[] = {
    {"crlf", "[Tally]\r\nUser TDL = Yes\r\nServerPort = 9000\r\n; note\r\n",
     "[Tally]\r\nUser TDL = Yes\r\nServerPort = 9001\r\n; note\r\n"},
    {"lf", "[Tally]\nServerPort=9000\nLoad=1\n", "[Tally]\nServerPort=9001\nLoad=1\n"},
    {"lone cr", "[Tally]\rServerPort=9000\rLoad=1", "[Tally]\rServerPort=9001\rLoad=1"},
    {"mixed", "[Tally]\r\nA=1\nServerPort= 9000\rB=2\r\n\n", "[Tally]\r\nA=1\nServerPort= 9001\rB=2\r\n\n"},
    {"no final ending", "ServerPort=9000", "ServerPort=9001"},
};

TEST(TallyIni, EveryEncodingAndEndingRoundTripsAndEditsOneLine) {
  for (const auto& enc : ENCODINGS) {
    for (const auto& end : ENDINGS) {
      SCOPED_TRACE(std::string(enc.name) + " / " + end.name);
      std::string bytes = in(enc.encoding, end.text);
      auto ini = ini_of(bytes);
      EXPECT_EQ(ini.encoding(), enc.encoding);
      EXPECT_EQ(ini.bytes(), bytes);
      EXPECT_FALSE(ini.changed());
      EXPECT_EQ(ini.get("serverport"), "9000");
      EXPECT_TRUE(ini.set("ServerPort", "9001"));
      EXPECT_EQ(ini.bytes(), in(enc.encoding, end.expected));
      EXPECT_EQ(ini.text(), end.expected);
      EXPECT_TRUE(ini.changed());
    }
  }
}

TEST(TallyIni, Windows1252KeepsItsUndefinedBytesAndEncoding) {
  // Not UTF-8: é as one byte, and the five bytes Windows-1252 leaves undefined.
  std::string bytes = "; Caf\xE9 \x81\x8D\x8F\x90\x9D \x80\r\nTDL=C:\\Tally\\R\xE9sum\xE9.tcp\r\nServerPort=9000\r\n";
  auto ini = ini_of(bytes);
  EXPECT_EQ(ini.encoding(), IniEncoding::windows_1252);
  EXPECT_EQ(ini.bytes(), bytes);
  EXPECT_EQ(ini.get("TDL"), "C:\\Tally\\R\u00e9sum\u00e9.tcp");
  EXPECT_TRUE(ini.set("TDL", "C:\\Tally\\Caf\u00e9\u20ac.tcp"));
  EXPECT_EQ(ini.bytes(), "; Caf\xE9 \x81\x8D\x8F\x90\x9D \x80\r\nTDL=C:\\Tally\\Caf\xE9\x80.tcp\r\nServerPort=9000\r\n");
}

TEST(TallyIni, TextTheEncodingCannotHoldIsRefusedAndNothingChanges) {
  auto ini = ini_of("ServerPort=9000\r\nName=Caf\xE9\r\n");
  ASSERT_EQ(ini.encoding(), IniEncoding::windows_1252);
  EXPECT_THROW(ini.set("ServerPort", "\u0915"), IniTextError);  // Devanagari KA
  EXPECT_THROW(ini.set("Absent", "\u0915"), IniTextError);
  EXPECT_THROW(ini.set("ServerPort", "9001\r\nTDL=evil.tcp"), IniTextError);
  EXPECT_FALSE(ini.changed());
  // A UTF-16 file cut short by one byte: a line added after it would be read shifted.
  auto cut = ini_of(in(IniEncoding::utf16le_bom, "A=1") + "B");
  EXPECT_EQ(cut.bytes(), in(IniEncoding::utf16le_bom, "A=1") + "B");
  EXPECT_THROW(cut.set("ServerPort", "9000"), IniTextError);
  EXPECT_FALSE(cut.changed());
  auto utf16 = ini_of(in(IniEncoding::utf16le_bom, "A=1\r\n"));
  EXPECT_TRUE(utf16.set("A", "\u0915\U0001F600"));
  EXPECT_EQ(TallyIni::from_bytes("x", utf16.bytes()).get("a"), "\u0915\U0001F600");
}

TEST(TallyIni, KeysMatchAsTallyPrimeReadsThem) {
  auto ini = ini_of("[Tally]\r\n;ServerPort=1\r\n[ServerPort=2]\r\nClient   Server= Both\r\nTDL=a.tcp\r\nTDL = b.tcp\r\n");
  EXPECT_EQ(ini.get("client server"), "Both");
  EXPECT_EQ(ini.get("serverport"), std::nullopt);
  EXPECT_EQ(ini.get_all("TDL"), (std::vector<std::string>{"a.tcp", "b.tcp"}));
  EXPECT_EQ(ini.get("tdl"), "a.tcp");
}

TEST(TallyIni, SetKeepsKeySpellingAndSpacingAndSameValueChangesNothing) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"ServerPort = 9000\r\n", "ServerPort = 9001\r\n"},
      {"ServerPort=9000\r\n", "ServerPort=9001\r\n"},
      {"  SERVERPORT\t=9000  \r\n", "  SERVERPORT\t=9001\r\n"},
  };
  for (const auto& c : cases) {
    auto ini = ini_of(c.line);
    EXPECT_TRUE(ini.set("ServerPort", "9001"));
    EXPECT_EQ(ini.bytes(), c.expected);
  }
  auto same = ini_of("ServerPort = 9000\r\n");
  EXPECT_FALSE(same.set("serverport", "9000"));
  EXPECT_FALSE(same.changed());
}

TEST(TallyIni, AbsentKeyGoesWhereTallyPrimeReadsIt) {
  struct Case {
    const char* name;
    std::string before, key, value, after;
  } cases[] = {
      {"beside its related key", "[Tally]\r\nClient Server=Both\r\nLoad=1\r\n\r\n[Other]\r\nX=1\r\n", "ServerPort", "9000",
       "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\nLoad=1\r\n\r\n[Other]\r\nX=1\r\n"},
      {"end of [Tally], not of the last section", "[Tally]\nLoad=1\n\n[Environment]\nX=1\n", "Client Server", "Both",
       "[Tally]\nLoad=1\nClient Server=Both\n\n[Environment]\nX=1\n"},
      {"before trailing blank lines", "A=1\r\nB=2\r\n\r\n\r\n", "ServerPort", "9000",
       "A=1\r\nB=2\r\nServerPort=9000\r\n\r\n\r\n"},
      {"first section without [Tally]", "[Main]\r\nA=1\r\n[Second]\r\nB=2\r\n", "C", "3",
       "[Main]\r\nA=1\r\nC=3\r\n[Second]\r\nB=2\r\n"},
      {"last line without an ending", "[Tally]\r\nA=1", "B", "2", "[Tally]\r\nA=1\r\nB=2"},
      {"after the last add-on", "TDL=a.tcp\nLoad=1\nTDL=b.tcp\nX=1\n", "User TDL", "Yes",
       "TDL=a.tcp\nLoad=1\nTDL=b.tcp\nUser TDL=Yes\nX=1\n"},
      {"empty file", "", "ServerPort", "9000", "ServerPort=9000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ini = ini_of(c.before);
    EXPECT_TRUE(ini.set(c.key, c.value));
    EXPECT_EQ(ini.bytes(), c.after);
  }
}

TEST(TallyIni, InsertedLineTakesItsNeighboursEndingInUtf16) {
  auto ini = ini_of(in(IniEncoding::utf16le_bom, "[Tally]\nA=1\n"));
  ini.set("B", "2");
  EXPECT_EQ(ini.bytes(), in(IniEncoding::utf16le_bom, "[Tally]\nA=1\nB=2\n"));
}

TEST(TallyIni, RemoveComparesAddOnsAsPaths) {
  auto ini = ini_of("TDL=C:\\Addons\\GST.tcp\r\nTDL=\"c:/addons/gst.TCP\"\r\nTDL=other.tcp\r\nLoad=1\r\n");
  EXPECT_EQ(ini.remove("TDL", " \"C:\\ADDONS\\gst.tcp\" "), 2u);
  EXPECT_EQ(ini.bytes(), "TDL=other.tcp\r\nLoad=1\r\n");
  EXPECT_EQ(ini.remove("TDL", "missing.tcp"), 0u);
}

TEST(TallyIni, TextGivenDirectlyIsUtf8WithoutMark) {
  auto ini = TallyIni::from_text("x", "A=\u00e9\n");
  EXPECT_EQ(ini.encoding(), IniEncoding::utf8);
  EXPECT_EQ(ini.bytes(), "A=\xC3\xA9\n");
}

TEST(TallyIni, NewlineAndTrailingDescribeTheFile) {
  EXPECT_EQ(ini_of("A=1\nB=2\r\n").newline(), "\r\n");
  EXPECT_EQ(ini_of("A=1\nB=2").newline(), "\n");
  EXPECT_TRUE(ini_of("A=1\r").trailing());
  EXPECT_FALSE(ini_of("A=1").trailing());
}

}  // namespace
}  // namespace ov::repair
