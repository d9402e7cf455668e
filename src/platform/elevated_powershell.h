#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

// Running a fixed PowerShell script with administrator rights, after Windows asks the user.
// Outside text (paths) enters the script only as literals made by powershell_literal, and
// the script reaches PowerShell only as an encoded command, so neither the command line's
// quoting nor PowerShell's can be broken out of.

// `text` as a PowerShell single-quoted string. PowerShell ends such a string at ' and also
// at the typographic quotes ‘ ’ ‚ ‛, so each of the five is doubled (which PowerShell reads
// as that one character).
std::string powershell_literal(std::string_view text);

// The script that copies `src` to `temp` and swaps `temp` in for `dest` ([IO.File]::Replace,
// which keeps the file's security), or moves it there when `dest` is missing; any error stops
// it. All three paths are UTF-8.
std::string elevated_copy_script(std::string_view src, std::string_view dest, std::string_view temp);

// PowerShell's -EncodedCommand form of a UTF-8 script: Base64 of its UTF-16LE bytes.
std::string encode_powershell_command(std::string_view script);

// The arguments an elevated script is started with.
std::vector<std::string> elevated_script_arguments(std::string_view script);

enum class ElevatedRun {
  finished,   // ran to its end within the time; its exit code is not trusted, the caller checks the result
  declined,   // not started: the user said no, or Windows could not start it
  timed_out,  // still running after the time and ended
};

// Runs `script` in an elevated, hidden Windows PowerShell and waits at most `timeout_seconds`.
// `declined` off Windows.
ElevatedRun run_elevated_powershell(std::string_view script, double timeout_seconds);

}  // namespace ov::platform
