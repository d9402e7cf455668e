#include <algorithm>

#include "platform/ui_automation.h"

namespace ov::platform {

// The title arrives through the environment, never through the script's text: PowerShell ends a
// quoted string at typographic quotes as well as ASCII ones, so no escaping of the title inside
// the script could be trusted. The first statement makes the child write UTF-8 rather than the
// console's code page.
const std::string_view DIALOG_TEXT_SCRIPT =
    "[Console]::OutputEncoding=New-Object System.Text.UTF8Encoding $false;"
    "Add-Type -AssemblyName UIAutomationClient,UIAutomationTypes;"
    "$r=[System.Windows.Automation.AutomationElement]::RootElement;"
    "$c=New-Object System.Windows.Automation.PropertyCondition("
    "[System.Windows.Automation.AutomationElement]::NameProperty,[string]$env:OV_DIALOG_TITLE);"
    "$d=$r.FindFirst([System.Windows.Automation.TreeScope]::Children,$c);"
    "if($d){$d.FindAll([System.Windows.Automation.TreeScope]::Descendants,"
    "[System.Windows.Automation.Condition]::TrueCondition)|ForEach-Object{$_.Current.Name}|"
    "Where-Object{$_ -and $_ -ne 'OK'}}";

std::vector<std::string> dialog_text_arguments() {
  return {"-NoProfile", "-NonInteractive", "-Command", std::string(DIALOG_TEXT_SCRIPT)};
}

std::string quote_windows_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote; the quote itself is escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

namespace {

wchar_t upper_ascii(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

// The name part of "NAME=value". Entries such as "=C:=C:\" keep their leading '='.
std::wstring_view name_of(std::wstring_view entry) {
  size_t eq = entry.find(L'=', 1);
  return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

bool less_ci(std::wstring_view a, std::wstring_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return upper_ascii(x) < upper_ascii(y); });
}

bool equal_ci(std::wstring_view a, std::wstring_view b) { return !less_ci(a, b) && !less_ci(b, a); }

}  // namespace

std::vector<std::wstring> environment_with(std::vector<std::wstring> entries, std::wstring_view name,
                                           std::wstring_view value) {
  std::erase_if(entries, [&](const std::wstring& e) { return e.empty() || equal_ci(name_of(e), name); });
  std::wstring added(name);
  added += L'=';
  added += value;
  entries.push_back(std::move(added));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) { return less_ci(name_of(a), name_of(b)); });
  return entries;
}

}  // namespace ov::platform
