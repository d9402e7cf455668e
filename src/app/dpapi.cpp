#include "app/dpapi.h"

#include "ov/build_config.h"
#include "platform/dpapi.h"
#include "util/base64.h"
#include "util/text.h"

namespace ov::app::dpapi {
namespace {

std::string_view entropy() { return build::DPAPI_ENTROPY; }

}  // namespace

bool available() { return platform::dpapi_available(); }

std::optional<std::string> protect(std::string_view text) {
  if (text.empty()) return std::string();
  if (!available()) return std::nullopt;
  auto blob = platform::dpapi_protect(text, entropy());
  if (!blob) return std::nullopt;
  return util::base64_encode(*blob);
}

std::optional<std::string> unprotect(std::string_view stored) {
  if (stored.empty()) return std::string();
  auto bytes = util::base64_decode(stored);
  if (!bytes) return std::nullopt;
  if (available()) {
    if (auto plain = platform::dpapi_unprotect(*bytes, entropy())) return util::sanitize_utf8(*plain);
  }
  // Not protected here: the legacy form, plain Base64 of the token's UTF-8 bytes.
  if (!util::is_valid_utf8(*bytes)) return std::nullopt;
  return *bytes;
}

}  // namespace ov::app::dpapi
