#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "util/clock.h"

namespace ov::platform {
class FileLock;
}

namespace ov::app {

// Who holds a state folder, as its lock file tells the others.
struct StateHolder {
  std::string program;   // what it is, for the user: "the bridge", "the command import", ...
  int port = 0;          // the bridge port it serves or holds; 0 when none
  std::int64_t pid = 0;  // its process id
  std::string started;   // when it took the folder, local time DD-MM-YYYY HH:MM:SS
};

// This process as a holder: `program` on `port`, its own id, the time now on `clock`.
StateHolder this_process(std::string program, int port, const util::Clock& clock);

// The holder in words: "the bridge on port 8765 (process 4242, started 03-01-2027 04:51:10)",
// leaving out what is not known; "another copy of the connector" when nothing is.
std::string describe(const StateHolder& holder);

// Thrown when another program holds the state folder: it alone reads and writes the state.
class StateFolderHeld : public std::runtime_error {
 public:
  StateFolderHeld(StateHolder holder, const std::filesystem::path& folder);
  // What the holder's lock file said (empty fields when it said nothing readable).
  const StateHolder& holder() const { return holder_; }

 private:
  StateHolder holder_;
};

// The one writer's lock on a state folder: the file "<stem>.lock" beside the state file
// (state.lock), held for as long as this object lives; the system lets go of it when the
// process ends, a crash included. Only the program that holds it may read the state to write
// it back, so two programs can never fold, restart or append to each other's journal.
class StateLock {
 public:
  // Takes the lock of `state_file`'s folder (created when missing) and leaves word of
  // `holder` in it. Throws StateFolderHeld when another program holds it. A lock file that
  // cannot be opened at all (a folder this user may not write) gives a lock that holds
  // nothing: no program can write that state then, this one neither.
  StateLock(const std::filesystem::path& state_file, const StateHolder& holder);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // Before a write: takes the lock now if it could not be taken before (the folder was not
  // there or not writable), and says why the write must not go ahead when another program
  // holds it meanwhile; nothing when this one may write.
  std::optional<std::string> refusal();

  // The lock file of `state_file`.
  static std::filesystem::path path_for(const std::filesystem::path& state_file);

 private:
  // Takes the lock; true when held. Throws StateFolderHeld when another program holds it.
  bool take();

  std::filesystem::path state_file_;
  StateHolder holder_;
  std::unique_ptr<platform::FileLock> lock_;
};

}  // namespace ov::app
