#pragma once

#include <string>

namespace ov::bridge {

// The bridge's log on standard error. By default only warnings are written; the development
// server turns on informational lines. Never give it a key, a token or a query string.
enum class LogLevel { warning, info };

void set_log_level(LogLevel level);
bool info_logging();
void log_info(const std::string& line);
void log_warning(const std::string& line);

}  // namespace ov::bridge
