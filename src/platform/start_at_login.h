#pragma once

#include <filesystem>
#include <string>

namespace ov::platform {

// Starting a program when the user logs in, for this user alone: on Windows a value of the
// per-user Run key (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), elsewhere an entry of
// the desktop's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
struct LoginItem {
  std::string id;    // the autostart entry's file name, without ".desktop"
  std::string name;  // the Run key's value name; the entry's Name
  std::filesystem::path program;
};

// Whether `item` is set to start at login (whichever program it names).
bool starts_at_login(const LoginItem& item);

// Sets `item` to start `item.program` at login, or takes it away. False when the system
// refused; taking away one that is not there succeeds.
bool set_start_at_login(const LoginItem& item, bool on);

}  // namespace ov::platform
