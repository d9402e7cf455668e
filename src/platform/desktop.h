#pragma once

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

// The shell's "open" verb on a folder or document. False when nothing was opened.
bool shell_open(const std::string& path);

// Opens `url` in the user's default web browser. False when no browser could be started.
bool open_in_browser(const std::string& url);

// Starts a program with arguments, detached from this process. False when it did not start.
bool start_program(const std::string& path, const std::vector<std::string>& args);

// True when this process runs with administrator rights (elevated on Windows).
bool is_elevated();

}  // namespace ov::platform
