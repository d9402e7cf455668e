#include "tools/portable/environment.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/environment.h"

namespace ov::portable {

std::optional<std::string> environment_variable(const std::string& name) {
  return platform::environment_variable(name);
}

#ifdef _WIN32
// An empty value removes the variable on Windows; there is no empty variable to set.
void set_environment(const std::string& name, const std::optional<std::string>& value) {
  if (!platform::set_environment_variable(name, value.value_or("")))
    throw std::runtime_error("cannot set the environment variable " + name);
}
#else
void set_environment(const std::string& name, const std::optional<std::string>& value) {
  bool ok = value ? platform::set_environment_variable(name, *value) : ::unsetenv(name.c_str()) == 0;
  if (!ok) throw std::runtime_error("cannot set the environment variable " + name);
}
#endif

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), old_(environment_variable(name_)) {
  set_environment(name_, value);
}

ScopedEnv::~ScopedEnv() {
  try {
    set_environment(name_, old_);
  } catch (...) {
    // Nothing sensible to do while a test object goes.
  }
}

}  // namespace ov::portable
