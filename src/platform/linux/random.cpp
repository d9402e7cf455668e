#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace ov::platform {

std::string random_bytes(size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    got += static_cast<size_t>(r);
  }
  return out;
}

}  // namespace ov::platform
