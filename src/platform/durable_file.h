#pragma once

#include <filesystem>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ov::platform {

// Files these create are readable by this user only (0600 on Linux).
//
// Replaces `target` by a file holding `bytes` so that a power loss leaves either the old or
// the new file, never a torn one: the bytes go to `temp` (same folder, replaced when present),
// which is flushed to stable storage, renamed over `target` in one atomic step, and then the
// folder is flushed. Returns the system's description of the first failure, nothing on
// success; after a failure `temp` no longer exists (unless it could not be removed).
std::optional<std::string> replace_file_durably(const std::filesystem::path& target,
                                                const std::filesystem::path& temp,
                                                std::string_view bytes);

// Renames `from` to `to` only when nothing exists at `to`, in one step (no other program can
// slip a file in between). Returns false with `exists` set when `to` was taken, false with
// `failure` set on any other failure, true once renamed.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists,
                              std::string& failure);

}  // namespace ov::platform

namespace ov::platform {

// A failed file operation: a portable code (std::errc::permission_denied,
// std::errc::file_exists, std::errc::no_such_file_or_directory, ...) and the system's words.
struct FileFailure {
  std::error_code code;
  std::string message;
};

// Creates `path` holding `bytes` and flushes it to stable storage; never replaces a file that
// is there already (errc::file_exists). A failure after creating it removes it again.
std::optional<FileFailure> create_file_durably(const std::filesystem::path& path, std::string_view bytes);

// Puts `bytes` in place of the existing file `target` so that a power loss leaves the old or
// the new file and the file keeps its permissions: the bytes go to `temp` (same folder), are
// flushed and swapped in (Windows: ReplaceFileW, which keeps the file's security and
// attributes; elsewhere the temp file takes the target's mode and is renamed over it); then the
// folder is flushed. A missing `target` is simply created from `temp`. After a failure `temp`
// is gone and `target` untouched.
std::optional<FileFailure> swap_in_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes);

// Writes `bytes` to `path`, replacing what it held, without flushing: a copy kept for the user
// to read. A file it creates is readable by this user only.
std::optional<FileFailure> write_file_privately(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ov::platform

namespace ov::platform {

// An existing file opened to add bytes at its end, for a journal: appends land after
// whatever the file holds, even when another writer replaced it meanwhile by name. Opening
// never creates the file. Not thread-safe; one appender per file at a time.
class AppendingFile {
 public:
  explicit AppendingFile(const std::filesystem::path& path);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // Why the file could not be opened (errc::no_such_file_or_directory when absent); nothing
  // when it is open. The other calls need an open file.
  const std::optional<FileFailure>& open_failure() const { return open_failure_; }
  // Adds all of `bytes` at the end; they may still sit in the system's cache.
  std::optional<FileFailure> append(std::string_view bytes);
  // Makes everything appended so far reach stable storage.
  std::optional<FileFailure> flush();

 private:
  std::optional<FileFailure> open_failure_;
  intptr_t handle_ = -1;  // the descriptor, or the Windows handle
};

}  // namespace ov::platform

