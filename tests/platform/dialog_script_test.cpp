#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui_automation.h"

namespace ov::platform {
namespace {

// Window titles holding every kind of quote PowerShell treats as one, and other script syntax.
const std::vector<std::string> HOSTILE_TITLES = {
    "Tally's message",
    "Tally\xE2\x80\x98s message",                     // U+2018
    "Tally\xE2\x80\x99s message';Remove-Item C:\\*;'",  // U+2019 then a command
    "Tally\xE2\x80\x9As message",                     // U+201A
    "Tally\xE2\x80\x9Bs message",                     // U+201B
    "\"double\" \xE2\x80\x9C" "curly\xE2\x80\x9D `backtick` $(Get-Date) ${env:PATH} ; | &",
};

TEST(DialogScript, ReadsTheTitleFromTheEnvironmentOnly) {
  std::string script(DIALOG_TEXT_SCRIPT);
  EXPECT_NE(script.find("[string]$env:" + std::string(DIALOG_TITLE_VARIABLE)), std::string::npos);
  EXPECT_EQ(script.find("%s"), std::string::npos);
  // The same matching and filtering: an exact Name among the desktop's direct children, every
  // descendant's Name printed, empty names and "OK" left out.
  for (const char* piece :
       {"AutomationElement]::RootElement", "AutomationElement]::NameProperty", "TreeScope]::Children",
        "TreeScope]::Descendants", "Condition]::TrueCondition", "$_.Current.Name", "Where-Object{$_ -and $_ -ne 'OK'}"})
    EXPECT_NE(script.find(piece), std::string::npos) << piece;
}

TEST(DialogScript, CommandLineIsTheSameWhateverTheTitle) {
  std::vector<std::string> expected = {"-NoProfile", "-NonInteractive", "-Command", std::string(DIALOG_TEXT_SCRIPT)};
  EXPECT_EQ(dialog_text_arguments(), expected);
  std::string line;
  for (const auto& a : dialog_text_arguments()) line += quote_windows_argument(a) + " ";
  // Nothing of any title can reach the command line: it is built from constants alone.
  for (const auto& title : HOSTILE_TITLES) EXPECT_EQ(line.find(title), std::string::npos);
}

TEST(DialogScript, EnvironmentCarriesTheTitleUnchanged) {
  for (const auto& title : HOSTILE_TITLES) {
    std::wstring value(title.begin(), title.end());  // byte-wise is enough to see it travel intact
    auto env = environment_with({L"PATH=C:\\Windows", L"TEMP=C:\\Temp"}, L"OV_DIALOG_TITLE", value);
    ASSERT_EQ(env.size(), 3u);
    EXPECT_EQ(env[0], L"OV_DIALOG_TITLE=" + value);
  }
}

TEST(DialogScript, EnvironmentReplacesAnEarlierValueAndStaysSorted) {
  auto env = environment_with({L"=C:=C:\\", L"windir=C:\\Windows", L"ov_dialog_title=stale", L"ALLUSERSPROFILE=x", L""},
                              L"OV_DIALOG_TITLE", L"Fresh=value");
  std::vector<std::wstring> expected = {L"=C:=C:\\", L"ALLUSERSPROFILE=x", L"OV_DIALOG_TITLE=Fresh=value",
                                        L"windir=C:\\Windows"};
  EXPECT_EQ(env, expected);
}

TEST(DialogScript, ArgumentsAreQuotedForTheWindowsParser) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"-NoProfile", "-NoProfile"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ov::platform
