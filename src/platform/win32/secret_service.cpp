#include "platform/secret_service.h"

namespace ov::platform {

// Windows protects the token with its Data Protection API instead.
bool secret_service_running() { return false; }
bool keep_secret(const SecretSlot&, const std::string&, const std::string&) { return false; }
std::optional<std::string> kept_secret(const SecretSlot&) { return std::nullopt; }
bool forget_secret(const SecretSlot&) { return true; }

}  // namespace ov::platform
