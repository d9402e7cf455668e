#include "platform/dpapi.h"

#include <windows.h>
#include <dpapi.h>

namespace ov::platform {
namespace {

DATA_BLOB blob_of(std::string_view s) {
  DATA_BLOB b;
  b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(s.data()));
  b.cbData = static_cast<DWORD>(s.size());
  return b;
}

// Copies the API's output and releases it, whatever the copy does.
std::string take_blob(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

}  // namespace

bool dpapi_available() { return true; }

// UI_FORBIDDEN: the connector runs without anyone to answer a prompt (the tray, a service
// session), so a call that would need one fails instead of waiting for it.

std::optional<std::string> dpapi_protect(std::string_view bytes, std::string_view entropy) {
  DATA_BLOB in = blob_of(bytes), ent = blob_of(entropy), out{};
  if (!CryptProtectData(&in, nullptr, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  return take_blob(out);
}

std::optional<std::string> dpapi_unprotect(std::string_view blob, std::string_view entropy) {
  DATA_BLOB in = blob_of(blob), ent = blob_of(entropy), out{};
  if (!CryptUnprotectData(&in, nullptr, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
  return take_blob(out);
}

}  // namespace ov::platform
