#include "platform/environment.h"

#include <stdlib.h>

namespace ov::platform {

// The C runtime's copy is the one std::getenv reads.
bool set_environment_variable(const std::string& name, const std::string& value) {
  return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

}  // namespace ov::platform
