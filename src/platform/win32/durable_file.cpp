#include "platform/durable_file.h"

#include <windows.h>

namespace ov::platform {
namespace {

// The system's message for `code` in UTF-8, without the trailing line break.
std::string system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) {
    int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), size, nullptr, nullptr);
  }
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

std::optional<std::string> write_and_flush(const std::filesystem::path& temp, std::string_view bytes) {
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return system_text(GetLastError());
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
      DWORD err = GetLastError();
      CloseHandle(h);
      return system_text(err);
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(h)) {
    DWORD err = GetLastError();
    CloseHandle(h);
    return system_text(err);
  }
  CloseHandle(h);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> replace_file_durably(const std::filesystem::path& target,
                                                const std::filesystem::path& temp,
                                                std::string_view bytes) {
  auto failure = write_and_flush(temp, bytes);
  // Write-through makes the rename durable before the call returns, the folder included.
  if (!failure && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failure = system_text(GetLastError());
  if (failure) DeleteFileW(temp.c_str());
  return failure;
}

bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists,
                              std::string& failure) {
  exists = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  DWORD err = GetLastError();
  exists = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  failure = system_text(err);
  return false;
}

}  // namespace ov::platform
