#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

// TallyPrime is a Windows program; off Windows it runs under Wine, inside a Wine prefix (a
// folder holding drive_c and dosdevices). These find its files and processes there. On Windows
// there is no Wine: every answer is empty.

// The Wine prefixes to search, each once, existing ones only: $WINEPREFIX, then ~/.wine.
std::vector<std::filesystem::path> wine_prefixes();

// The prefix holding `path` (a native path): the nearest folder above it with a "dosdevices"
// or "drive_c" folder; nothing when there is none.
std::optional<std::filesystem::path> wine_prefix_of(const std::filesystem::path& path);

// Where Windows path `windows_path` ("C:\Program Files\...") lies in `prefix`: through the
// prefix's drive link dosdevices/<letter>: (drive_c for C: when the link is missing).
// Nothing for a path without a drive letter.
std::optional<std::filesystem::path> path_in_wine_prefix(const std::filesystem::path& prefix,
                                                         std::string_view windows_path);

// `windows_path` in each of wine_prefixes(), as UTF-8 native paths (on Windows: itself).
std::vector<std::string> local_locations(std::string_view windows_path);

// A process that Wine runs: its program as Wine gives it (its first argument) and its prefix.
struct WineProcess {
  std::uint32_t pid = 0;
  // A Windows path ("C:\Program Files\TallyPrime\tally.exe") when Windows started it, the
  // native path when it was started as `wine /home/.../tally.exe`.
  std::string program;
  std::filesystem::path prefix;  // the WINEPREFIX of its environment, else ~/.wine of its HOME

  // The program's native path (a Windows one found in the prefix); empty when it can't be told.
  std::string native_program() const;
  // The program's file name, as Windows names the process's image: "tally.exe".
  std::string image_name() const;
};

// The Wine process `pid` of this user, read from /proc: one whose program is Wine's loader
// (a file named wine..., e.g. wine64-preloader) and whose first argument is a drive path or a
// native absolute path. Nothing for any other process, one that is gone, or one of another user.
std::optional<WineProcess> wine_process(std::uint32_t pid);

// Starts Windows program `exe` (a native path inside a prefix) with `wine`, in folder
// `folder`, with WINEPREFIX set to the program's prefix, detached. False when it did not start.
bool start_under_wine(const std::filesystem::path& exe, const std::filesystem::path& folder);

}  // namespace ov::platform
