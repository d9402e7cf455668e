#include "platform/desktop.h"

namespace ov::platform {

// The product's desktop lives on Windows; here these are the neutral answers.
bool hold_named_mutex(const std::string&) { return false; }
void show_message_box(const std::string&, const std::string&) {}
bool shell_open(const std::string&) { return false; }
bool open_in_browser(const std::string&) { return false; }
bool start_program(const std::string&, const std::vector<std::string>&) { return false; }
bool is_elevated() { return false; }

}  // namespace ov::platform
