#pragma once

#include <string>
#include <vector>

namespace ov::platform {

// One entry of Windows' lists of installed programs, its values as text (UTF-8; environment
// references of expandable values resolved), empty when missing or not text.
struct UninstallEntry {
  std::string display_name;
  std::string display_version;
  std::string install_location;
  std::string display_icon;
};

// The entries of the machine's 64-bit list, the machine's 32-bit list (WOW6432Node) and the
// user's list, in that order, each in enumeration order, at most 4096 per list. The 64-bit
// list is read whether this build is 64-bit or 32-bit. A list or entry that can't be read is
// passed over. Empty off Windows.
std::vector<UninstallEntry> uninstall_entries();

}  // namespace ov::platform
