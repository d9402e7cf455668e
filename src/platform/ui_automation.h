#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

// The environment variable through which the window title reaches the PowerShell child.
// The title is outside input, so it never becomes part of the script's text.
inline constexpr std::string_view DIALOG_TITLE_VARIABLE = "OV_DIALOG_TITLE";

// The fixed PowerShell script that prints the UI Automation names inside the desktop's direct
// child window whose Name equals the title in DIALOG_TITLE_VARIABLE, one per line, leaving out
// empty names and "OK" (in any letter case). It writes UTF-8.
extern const std::string_view DIALOG_TEXT_SCRIPT;

// The arguments PowerShell is started with: no profile, non-interactive, the script.
std::vector<std::string> dialog_text_arguments();

// Quotes one argument so that the Windows command-line parser reads it back unchanged.
std::string quote_windows_argument(std::string_view arg);

// A child's environment block entries ("NAME=value"): `entries` without any entry for `name`
// (compared without letter case), plus "name=value", sorted by name without letter case as
// Windows expects.
std::vector<std::wstring> environment_with(std::vector<std::wstring> entries, std::wstring_view name,
                                           std::wstring_view value);

// Runs the script for the window titled `title` and returns its standard output unchanged;
// nothing when PowerShell cannot be started or runs longer than `timeout_seconds`, and off
// Windows.
std::optional<std::string> run_dialog_text_script(const std::string& title, double timeout_seconds);

}  // namespace ov::platform
