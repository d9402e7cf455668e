#pragma once

#include <optional>
#include <string>

namespace ov::portable {

// The variable's value as UTF-8; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// Sets (or, given nothing, removes) a variable of this process's environment, UTF-8 on every
// system. Throws std::runtime_error when the system refuses.
void set_environment(const std::string& name, const std::optional<std::string>& value);

// Sets an environment variable for the life of the object, then restores what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace ov::portable
