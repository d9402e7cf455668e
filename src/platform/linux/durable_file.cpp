#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace ov::platform {
namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

// Writes all of `bytes`, resuming after interrupted or partial writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

FileFailure failure_of(int err) { return {std::error_code(err, std::generic_category()), system_text(err)}; }

// Writes `bytes` to a file opened with `flags` and flushes it; the errno of the first failure.
// New files are the user's own (0600): state, journal, backups and copies of vouchers.
std::optional<int> write_file_flushed(const std::filesystem::path& path, std::string_view bytes, int flags,
                                      mode_t mode = 0600) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode);
  if (fd < 0) return errno;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (::close(fd) != 0) return errno;
  return std::nullopt;
}

std::optional<std::string> write_and_flush(const std::filesystem::path& temp, std::string_view bytes) {
  if (auto err = write_file_flushed(temp, bytes, O_TRUNC)) return system_text(*err);
  return std::nullopt;
}

// Makes the rename itself durable. Some file systems refuse to flush a folder; the file is
// already flushed and in place by then, so such a refusal does not fail the save.
void flush_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> replace_file_durably(const std::filesystem::path& target,
                                                const std::filesystem::path& temp,
                                                std::string_view bytes) {
  auto failure = write_and_flush(temp, bytes);
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = system_text(errno);
  if (failure) {
    ::unlink(temp.c_str());
    return failure;
  }
  flush_folder(target.parent_path());
  return std::nullopt;
}

bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists,
                              std::string& failure) {
  exists = false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace rename: a hard link fails in the same way when
    // the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    err = errno;
  }
  exists = err == EEXIST;
  failure = system_text(err);
  return false;
}

std::optional<FileFailure> create_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  if (auto err = write_file_flushed(path, bytes, O_EXCL)) {
    if (*err != EEXIST) ::unlink(path.c_str());
    return failure_of(*err);
  }
  flush_folder(path.parent_path());
  return std::nullopt;
}

std::optional<FileFailure> swap_in_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::string_view bytes) {
  struct stat st {};
  // tally.ini is TallyPrime's file: it keeps its own mode, and one made new the default mode.
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
  auto err = write_file_flushed(temp, bytes, O_TRUNC, mode);
  // open() applies the umask; the file's own mode is what must survive.
  if (!err && ::chmod(temp.c_str(), mode) != 0) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return failure_of(*err);
  }
  flush_folder(target.parent_path());
  return std::nullopt;
}

std::optional<FileFailure> write_file_privately(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure_of(errno);
  const bool written = write_all(fd, bytes);
  const int err = errno;
  ::close(fd);
  if (!written) return failure_of(err);
  return std::nullopt;
}

AppendingFile::AppendingFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    open_failure_ = failure_of(errno);
  else
    handle_ = fd;
}

AppendingFile::~AppendingFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<FileFailure> AppendingFile::append(std::string_view bytes) {
  if (!write_all(static_cast<int>(handle_), bytes)) return failure_of(errno);
  return std::nullopt;
}

std::optional<FileFailure> AppendingFile::flush() {
  // The data and the length that reads it back; the rest of the file's metadata may wait.
  if (::fdatasync(static_cast<int>(handle_)) != 0) return failure_of(errno);
  return std::nullopt;
}

}  // namespace ov::platform
