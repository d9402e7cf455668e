/*
 * Answers questions about running processes by id. Listing and name lookup share walk_processes,
 * which takes a fresh snapshot for each call, so results describe that moment and a process may
 * have ended since. The start time comes from a process handle instead.
 */
#include "platform/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

using win32::UniqueHandle;

// Walks the process snapshot, calling `visit` on each entry until it returns false.
template <class Visit>
void walk_processes(Visit visit) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (!visit(entry)) return;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  walk_processes([&](const PROCESSENTRY32W& e) {
    out.push_back({static_cast<std::uint32_t>(e.th32ProcessID), win32::narrow(e.szExeFile)});
    return true;
  });
  return out;
}

std::string process_image_name(std::uint32_t pid) {
  std::string name;
  walk_processes([&](const PROCESSENTRY32W& e) {
    // True moves on to the next entry; false below stops the walk at the match. Without a match
    // the name stays empty.
    if (e.th32ProcessID != pid) return true;
    name = win32::narrow(e.szExeFile);
    return false;
  });
  return name;
}

std::optional<double> process_start_unix_seconds(std::uint32_t pid) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  // Joins the two halves into one count of 100-nanosecond ticks: high 1 and low 5 give 4294967301.
  // The cast comes first because shifting a 32-bit value by 32 is undefined.
  std::uint64_t ticks = static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
  return filetime_to_unix_seconds(ticks);
}

}  // namespace ov::platform
