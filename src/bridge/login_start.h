#pragma once

#include <string>

#include "platform/start_at_login.h"

namespace ov::bridge {

// The connector as the item that starts at login: this program, under the product's name.
platform::LoginItem connector_login_item();

// The window's words for the choice, as the system calls it: "Start with Windows", elsewhere
// "Start when you log in".
std::string login_start_label();

// What the installer runs before an uninstall: the start at login taken away with the program.
inline constexpr const char* FORGET_LOGIN_START_OPTION = "--forget-start-at-login";

}  // namespace ov::bridge
