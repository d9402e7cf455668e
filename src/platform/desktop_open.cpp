#include <cctype>
#include <string_view>

#include "platform/desktop.h"
#include "platform/system_open.h"
#include "util/thread_annotations.h"

namespace ov::platform {
namespace {

util::Mutex handler_mutex;
OpenHandler installed_handler GUARDED_BY(handler_mutex);

bool open_target(const std::string& target) {
  OpenHandler h;
  {
    util::MutexLock lock(handler_mutex);
    h = installed_handler;
  }
  return h ? h(target) : system_open(target);
}

bool starts_with_ci(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != prefix[i]) return false;
  return true;
}

}  // namespace

void set_open_handler(OpenHandler h) {
  util::MutexLock lock(handler_mutex);
  installed_handler = std::move(h);
}

bool shell_open(const std::string& path) { return !path.empty() && open_target(path); }

bool open_in_browser(const std::string& url) {
  // A web address and nothing else: the shell would run a program or open a share just as
  // readily.
  if (!starts_with_ci(url, "https://") && !starts_with_ci(url, "http://")) return false;
  return open_target(url);
}

}  // namespace ov::platform
