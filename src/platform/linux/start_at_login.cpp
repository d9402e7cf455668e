#include "platform/start_at_login.h"

#include <system_error>

#include "platform/durable_file.h"
#include "platform/environment.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

fs::path autostart_entry(const LoginItem& item) {
  fs::path config = environment_path("XDG_CONFIG_HOME").value_or(home_folder() / ".config");
  return config / "autostart" / (item.id + ".desktop");
}

// An Exec argument in the desktop entry's quoting: inside double quotes with ", `, $ and the
// backslash itself escaped by a backslash, % doubled, and then every backslash doubled again, as
// the entry's strings escape it.
std::string exec_argument(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\') out += "\\\\\\\\";
    else if (c == '"' || c == '`' || c == '$') out += std::string("\\\\") + c;
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out + "\"";
}

}  // namespace

bool starts_at_login(const LoginItem& item) {
  std::error_code ec;
  return fs::is_regular_file(autostart_entry(item), ec);
}

bool set_start_at_login(const LoginItem& item, bool on) {
  const fs::path entry = autostart_entry(item);
  std::error_code ec;
  if (!on) {
    fs::remove(entry, ec);
    return !ec;
  }
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return false;
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + item.name +
                           "\nExec=" + exec_argument(item.program.string()) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  fs::path temp = entry;
  temp += ".tmp";
  return !replace_file_durably(entry, temp, text);
}

}  // namespace ov::platform
