#include "platform/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace ov::platform {
namespace {

// Opened once and kept for the life of the process (mingw's headers lack the algorithm
// pseudo-handles of newer SDKs).
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    return BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 ? handle : nullptr;
  }();
  return provider;
}

}  // namespace

std::string sha256(std::string_view bytes) {
  std::string out(32, '\0');
  BCRYPT_ALG_HANDLE provider = sha256_provider();
  if (!provider) throw std::runtime_error("the system's SHA-256 is not available");
  NTSTATUS st = BCryptHash(provider, nullptr, 0,
                           reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                           reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()));
  if (st != 0) throw std::runtime_error("the system's SHA-256 failed");
  return out;
}

}  // namespace ov::platform
