#pragma once

#include <cstddef>
#include <string>

namespace ov::platform {

// `n` bytes from the operating system's cryptographic random source. Throws
// std::runtime_error only if the source itself fails, which a working system never does.
std::string random_bytes(size_t n);

}  // namespace ov::platform
