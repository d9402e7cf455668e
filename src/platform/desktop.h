#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ov::platform {

// Desktop facilities of the shell and the fixes. Off Windows each gives the neutral answer
// (false, nothing done) so the logic above runs anywhere.

// Holds the named mutex `name` for the life of the process (the installer watches it).
// Returns false when it could not be created.
bool hold_named_mutex(const std::string& name);

// Shows a modal warning with `caption` and `text`; returns at once where there is no desktop.
void show_message_box(const std::string& caption, const std::string& text);

// The shell's "open" verb on a folder or document (xdg-open on Linux). False when nothing
// was opened.
bool shell_open(const std::string& path);

// Opens `url` in the user's default web browser. Only http and https addresses are opened,
// never a file or a program; false for any other, or when no browser could be started.
bool open_in_browser(const std::string& url);

// What shell_open and open_in_browser hand their target to instead of the system, for tests
// (nothing is really opened; the handler's answer is theirs). An empty handler restores the
// system. Thread-safe.
using OpenHandler = std::function<bool(const std::string& target)>;
void set_open_handler(OpenHandler handler);

// Starts a program with arguments, detached from this process. False when it did not start.
bool start_program(const std::string& path, const std::vector<std::string>& args);

// True when this process runs with administrator rights (elevated on Windows).
bool is_elevated();

}  // namespace ov::platform
