#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

// An exclusive lock on a lock file, held by this object until it ends (or the process does:
// the system lets go of it even after a crash). The file's bytes stay readable by others while
// it is held, so the holder can leave word of who it is in them. Locks taken on the same file
// through two objects exclude each other, in one process as in two. Not thread-safe.
class FileLock {
 public:
  // Opens `path` (creating it, readable by this user only) and takes the lock when no other
  // holds it, without waiting. See held() and failure().
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when this object holds the lock.
  bool held() const { return held_; }
  // The system's words when the file could not be opened or locked for another reason than
  // another holder; "" otherwise.
  const std::string& failure() const { return failure_; }
  // Replaces the file's bytes by `bytes`, flushed; only while held. False on a failure.
  bool write(std::string_view bytes);

 private:
  intptr_t handle_ = -1;  // the descriptor, or the Windows handle
  bool held_ = false;
  std::string failure_;
};

// The bytes of a lock file that another program may be holding; nothing when it cannot be read.
std::optional<std::string> read_lock_file(const std::filesystem::path& path);

// Creates `folder` and its missing parents, each new one open to this user only (0700 on
// Linux; Windows folders inherit the user's profile permissions), and makes `folder` itself so
// when it exists already. False when the folder is not there afterwards.
bool make_private_folder(const std::filesystem::path& folder);

// The id of this process.
std::int64_t current_process_id();

}  // namespace ov::platform
