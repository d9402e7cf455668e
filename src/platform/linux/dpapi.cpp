#include "platform/dpapi.h"

namespace ov::platform {

bool dpapi_available() { return false; }

std::optional<std::string> dpapi_protect(std::string_view, std::string_view) { return std::nullopt; }

std::optional<std::string> dpapi_unprotect(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace ov::platform
