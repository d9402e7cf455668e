#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ov::desktop {

// The crash log's file name, in the user's private folder (platform::private_user_folder).
inline constexpr std::string_view CRASH_LOG_NAME = "ov_tally_connector_crash.log";

// Where the crash log is written; empty when the user has no private folder.
std::filesystem::path crash_log_path();

// The crash log's text: the heading, a blank line, the failure's type and message, then the
// stack trace. Any occurrence of `local_key` is blanked out.
std::string crash_text(std::string_view type, std::string_view message, std::string_view trace,
                       const std::string& local_key);

// Replaces the crash log with the report of one failure. Returns its path, empty when it could
// not be written (which is otherwise ignored).
std::filesystem::path log_crash(std::string_view type, std::string_view message, std::string_view trace);

// From now on every failure that ends the process is written to the crash log first: an
// exception that no one catches, on any thread (with the stack where it was thrown), and a
// crash. The process then ends as it would have without the log; this run's `local_key`
// never appears in it. Call once, early.
void record_failures(std::string local_key);

}  // namespace ov::desktop
