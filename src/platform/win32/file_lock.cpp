#include "platform/file_lock.h"

#include <windows.h>

#include <system_error>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

// The lock covers one byte far beyond any content, so the holder's word at the start of the
// file stays readable: a locked range cannot be read by anyone else on Windows.
constexpr DWORD LOCK_OFFSET_HIGH = 0x7FFFFFFF;

std::string error_text(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

OVERLAPPED lock_range() {
  OVERLAPPED range{};
  range.Offset = 0;
  range.OffsetHigh = LOCK_OFFSET_HIGH;
  return range;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failure_ = error_text(GetLastError());
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  OVERLAPPED range = lock_range();
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    held_ = true;
  } else if (DWORD err = GetLastError(); err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) {
    failure_ = error_text(err);
  }
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (held_) {
    OVERLAPPED range = lock_range();
    UnlockFileEx(h, 0, 1, 0, &range);
  }
  CloseHandle(h);
}

bool FileLock::write(std::string_view bytes) {
  if (!held_) return false;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(h) != 0;
}

std::optional<std::string> read_lock_file(const std::filesystem::path& path) {
  win32::UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    text.append(buffer, n);
    if (text.size() > (1u << 16)) break;  // a holder's word is a line; more is not one
  }
  return text;
}

bool make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

std::int64_t current_process_id() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

}  // namespace ov::platform
