#include "app/dpapi.h"

#include "ov/build_config.h"
#include "app/config.h"
#include "platform/dpapi.h"
#include "platform/secret_service.h"
#include "util/base64.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::app::dpapi {
namespace {

std::string_view entropy() { return build::DPAPI_ENTROPY; }

// The token's place in the Secret Service: one per state folder, so the demo's and a test's
// sign-ins never stand for the user's.
platform::SecretSlot slot_for(const std::filesystem::path& keeper) {
  return {"com.ordovan.Connector.Session", util::path_to_utf8(keeper)};
}

std::optional<std::string> keep_in_secret_service(std::string_view text, const std::filesystem::path& keeper) {
  if (keeper.empty()) return std::nullopt;
  const std::string label = std::string(APP_NAME) + " sign-in";
  if (!platform::keep_secret(slot_for(keeper), label, std::string(text))) return std::nullopt;
  return std::string(IN_SECRET_SERVICE);
}

}  // namespace

bool available() { return platform::dpapi_available(); }

std::optional<std::string> protect(std::string_view text, const std::filesystem::path& keeper) {
  if (text.empty()) return std::string();
  if (!available()) return keep_in_secret_service(text, keeper);
  auto blob = platform::dpapi_protect(text, entropy());
  if (!blob) return std::nullopt;
  return util::base64_encode(*blob);
}

std::optional<std::string> unprotect(std::string_view stored, const std::filesystem::path& keeper) {
  if (stored.empty()) return std::string();
  if (stored == IN_SECRET_SERVICE) {
    if (keeper.empty()) return std::nullopt;
    auto kept = platform::kept_secret(slot_for(keeper));
    if (kept && util::is_valid_utf8(*kept)) return kept;
    return std::nullopt;
  }
  auto bytes = util::base64_decode(stored);
  if (!bytes) return std::nullopt;
  if (available()) {
    if (auto plain = platform::dpapi_unprotect(*bytes, entropy())) return util::sanitize_utf8(*plain);
  }
  // Not protected here: the legacy form, plain Base64 of the token's UTF-8 bytes.
  if (!util::is_valid_utf8(*bytes)) return std::nullopt;
  return *bytes;
}

void forget(const std::filesystem::path& keeper) {
  if (!keeper.empty()) platform::forget_secret(slot_for(keeper));
}

}  // namespace ov::app::dpapi
