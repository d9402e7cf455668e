#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov::platform {

// One entry of the system's process list.
struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string image_name;  // as Windows reports it, UTF-8, e.g. "tally.exe"
};

// Every running process, in the order the system's process snapshot lists them. Empty when
// the snapshot cannot be taken, and off Windows.
std::vector<ProcessEntry> list_processes();

// The image name of process `pid` exactly as Windows reports it; empty when the process is
// gone, and off Windows.
std::string process_image_name(std::uint32_t pid);

// When process `pid` started, in Unix seconds with fractions; nothing when it cannot be read
// (no such process, no access) and off Windows.
std::optional<double> process_start_unix_seconds(std::uint32_t pid);

// Converts a Windows FILETIME count (100-nanosecond intervals since 1 January 1601 UTC) to
// Unix seconds.
double filetime_to_unix_seconds(std::uint64_t ticks);

}  // namespace ov::platform
