#pragma once

#include <string>
#include <utility>

namespace ov::app {

// The outcome of one write of the store, returned by the call that made it (so a later save by
// another thread cannot blank it, as a shared "last error" could): nothing on success, else
// why it failed, "<path of state.json> — <reason>". Tests as true on success.
class [[nodiscard]] SaveStatus {
 public:
  SaveStatus() = default;  // written
  static SaveStatus failed(std::string error) {
    SaveStatus status;
    status.error_ = std::move(error);
    return status;
  }

  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  // "" on success.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

}  // namespace ov::app
