#include "bridge/frame/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/local_clock.h"
#include "util/thread_annotations.h"

namespace ov::bridge {
namespace {

std::atomic<LogLevel> level{LogLevel::warning};
util::Mutex write_mutex;

void write(const char* tag, const std::string& line) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  util::MutexLock lock(write_mutex);
  char stamp[32] = "";
  const std::tm local = platform::local_calendar(now);
  std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
  std::fprintf(stderr, "%s %s %s\n", stamp, tag, line.c_str());
  std::fflush(stderr);
}

}  // namespace

void set_log_level(LogLevel l) { level.store(l); }
bool info_logging() { return level.load() == LogLevel::info; }

void log_info(const std::string& line) {
  if (info_logging()) write("INFO", line);
}

void log_warning(const std::string& line) { write("WARNING", line); }

}  // namespace ov::bridge
