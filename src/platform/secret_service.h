#pragma once

#include <optional>
#include <string>

namespace ov::platform {

// The desktop's Secret Service (the freedesktop.org keyring a desktop session runs, such as
// GNOME Keyring), reached over the session's D-Bus. Off Linux, and where none runs, every call
// answers that nothing was kept. A call may wait while the keyring asks the user to unlock it.

// One secret's place: the schema (a reverse-domain name of the program) and the key it is
// kept under within it.
struct SecretSlot {
  std::string schema;
  std::string key;
};

// Whether a Secret Service runs in this session now. A service that D-Bus would only start on
// demand does not count: starting a keyring nobody unlocked would ask the user out of the blue.
bool secret_service_running();

// Keeps `secret` in the default keyring under `slot` (replacing what was there), labelled
// `label` for the keyring's own window. False when no service runs or it refused.
bool keep_secret(const SecretSlot& slot, const std::string& label, const std::string& secret);

// The secret kept under `slot`; nothing when none is, or no service runs.
std::optional<std::string> kept_secret(const SecretSlot& slot);

// Takes the secret under `slot` away; true when none is kept there afterwards.
bool forget_secret(const SecretSlot& slot);

}  // namespace ov::platform
