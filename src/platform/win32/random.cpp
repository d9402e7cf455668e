/*
 * Returns bytes from the system's random generator, or throws if it fails.
 */
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace ov::platform {

std::string random_bytes(size_t n) {
  std::string out(n, '\0');
  // The null algorithm handle is only valid together with BCRYPT_USE_SYSTEM_PREFERRED_RNG.
  NTSTATUS st = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(n),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (st != 0) throw std::runtime_error("the system's random source failed");
  return out;
}

}  // namespace ov::platform
