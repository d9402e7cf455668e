#include "platform/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace ov::platform {

std::string sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("the system's SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace ov::platform
