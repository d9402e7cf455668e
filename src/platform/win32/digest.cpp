#include "platform/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace ov::platform {

std::string sha256(std::string_view bytes) {
  std::string out(32, '\0');
  NTSTATUS st = BCryptHash(BCRYPT_SHA256_ALG_HANDLE, nullptr, 0,
                           reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                           reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()));
  if (st != 0) throw std::runtime_error("the system's SHA-256 failed");
  return out;
}

}  // namespace ov::platform
