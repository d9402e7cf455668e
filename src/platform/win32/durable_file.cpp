#include "platform/durable_file.h"

#include <windows.h>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

// The system's message for `code` in UTF-8, without the trailing line break.
std::string system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) text = win32::narrow({buffer, n});
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

// Writes all of `bytes` at the handle's position, 1 GiB at most per call (WriteFile counts in 32 bits);
// the first error code, or ERROR_SUCCESS.
DWORD write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

// Writes `bytes` to a file created with `disposition` and flushes it; the first error code.
DWORD write_file_flushed(const std::filesystem::path& path, std::string_view bytes, DWORD disposition) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD err = write_all(h, bytes);
  if (!err && !FlushFileBuffers(h)) err = GetLastError();
  CloseHandle(h);
  return err;
}

std::optional<std::string> write_and_flush(const std::filesystem::path& temp, std::string_view bytes) {
  // CREATE_ALWAYS empties a temporary file left over from an earlier run.
  if (DWORD err = write_file_flushed(temp, bytes, CREATE_ALWAYS)) return system_text(err);
  return std::nullopt;
}

// The portable code of a Windows error, so callers can tell a refusal from other failures.
std::error_code portable_code(DWORD err) {
  switch (err) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::device_or_resource_busy);
    default: return std::error_code(static_cast<int>(err), std::system_category());
  }
}

FileFailure failure_of(DWORD err) { return {portable_code(err), system_text(err)}; }

// Another program holding the target open without sharing deletion (an antivirus scanner, a
// backup tool, an editor) makes the move fail for as long as it keeps it; that is usually
// a moment, so the move is tried again for about two seconds before the failure counts.
bool held_by_another_program(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

DWORD move_over(const std::filesystem::path& temp, const std::filesystem::path& target) {
  constexpr int ATTEMPTS = 40;
  constexpr DWORD PAUSE_MS = 50;
  for (int attempt = 1;; ++attempt) {
    // REPLACE_EXISTING swaps the name over to the new file in one step; WRITE_THROUGH makes the
    // call return only once the move has been flushed to the disk.
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD error = GetLastError();
    if (!held_by_another_program(error) || attempt == ATTEMPTS) return error;
    Sleep(PAUSE_MS);
  }
}

}  // namespace

std::optional<std::string> replace_file_durably(const std::filesystem::path& target,
                                                const std::filesystem::path& temp,
                                                std::string_view bytes) {
  auto failure = write_and_flush(temp, bytes);
  if (!failure) {
    if (DWORD error = move_over(temp, target)) failure = system_text(error);
  }
  if (failure) DeleteFileW(temp.c_str());
  return failure;
}

bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists,
                              std::string& failure) {
  exists = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  DWORD err = GetLastError();
  // Tells a taken name from other failures; the text in failure is set in both cases.
  exists = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  failure = system_text(err);
  return false;
}

std::optional<FileFailure> create_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  if (DWORD err = write_file_flushed(path, bytes, CREATE_NEW)) {
    // CREATE_NEW fails with these two codes when the file was already there, and that file must
    // survive. After other errors the path may hold a partly written file, which is removed.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) DeleteFileW(path.c_str());
    return failure_of(err);
  }
  return std::nullopt;
}

std::optional<FileFailure> swap_in_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes) {
  DWORD err = write_file_flushed(temp, bytes, CREATE_ALWAYS);
  if (!err) {
    // ReplaceFileW needs an existing target, so a first write uses a plain move. That move lacks
    // MOVEFILE_REPLACE_EXISTING, so a file that appears after this check makes it fail rather than
    // be overwritten.
    bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    // ReplaceFileW keeps the replaced file's security, attributes and creation time.
    BOOL swapped = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                         nullptr, nullptr)
                          : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!swapped) err = GetLastError();
  }
  if (err) {
    DeleteFileW(temp.c_str());
    return failure_of(err);
  }
  return std::nullopt;
}

std::optional<FileFailure> write_file_privately(const std::filesystem::path& path, std::string_view bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure_of(GetLastError());
  const DWORD err = write_all(h, bytes);
  CloseHandle(h);
  if (err) return failure_of(err);
  return std::nullopt;
}

// OPEN_EXISTING never creates the file: a missing one is recorded in open_failure_ and nothing is
// thrown. FILE_APPEND_DATA without general write access makes each write land at the current end
// of the file.
AppendingFile::AppendingFile(const std::filesystem::path& path) {
  // Shared for deletion, so that replacing the file by name (compaction) never waits on it.
  HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    open_failure_ = failure_of(GetLastError());
  else
    handle_ = reinterpret_cast<intptr_t>(h);
}

AppendingFile::~AppendingFile() {
  // handle_ holds an open handle only when open_failure_ is empty.
  if (!open_failure_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<FileFailure> AppendingFile::append(std::string_view bytes) {
  if (const DWORD err = write_all(reinterpret_cast<HANDLE>(handle_), bytes)) return failure_of(err);
  return std::nullopt;
}

std::optional<FileFailure> AppendingFile::flush() {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) return failure_of(GetLastError());
  return std::nullopt;
}

}  // namespace ov::platform
