#include "app/config.h"

#include <cstdlib>

#include "ov/build_config.h"
#include "platform/environment.h"
#include "platform/file_lock.h"
#include "platform/random.h"
#include "util/address.h"
#include "util/base64.h"
#include "util/text.h"

namespace ov::app {
namespace {

// "https://host" -> "https://www.host".
std::string www_variant(const std::string& https_url) {
  constexpr std::string_view scheme = "https://";
  return std::string(scheme) + "www." + https_url.substr(scheme.size());
}

}  // namespace

std::optional<std::string> env(const char* name) { return platform::environment_variable(name); }

const std::string& SITE_URL() {
  static const std::string url = build::SITE_URL;
  return url;
}

const std::string& LOCAL_KEY() {
  static const std::string key = util::base64url_encode(platform::random_bytes(32));
  return key;
}

std::string resolve_api_base(std::optional<std::string_view> ov_api_base) {
  std::string value(util::trim(ov_api_base.value_or("")));
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (value.empty()) return SITE_URL();
  return util::secure_or_local_address(value) ? value : SITE_URL();
}

const std::string& DEFAULT_API_BASE() {
  static const std::string base = [] {
    auto v = env("OV_API_BASE");
    return resolve_api_base(v ? std::optional<std::string_view>(*v) : std::nullopt);
  }();
  return base;
}

std::vector<std::string> allowed_origins(std::optional<std::string_view> ov_dev) {
  const std::string second = build::SECOND_SITE_URL;
  std::vector<std::string> origins = {SITE_URL(), www_variant(SITE_URL()), second, www_variant(second)};
  if (ov_dev && *ov_dev == "1") {
    origins.emplace_back("http://localhost:5000");
    origins.emplace_back("http://127.0.0.1:5000");
  }
  return origins;
}

const std::vector<std::string>& ALLOWED_ORIGINS() {
  static const std::vector<std::string> origins = [] {
    auto v = env("OV_DEV");
    return allowed_origins(v ? std::optional<std::string_view>(*v) : std::nullopt);
  }();
  return origins;
}

std::filesystem::path app_data_dir() {
  // Read as paths, never as narrow text: the folder may hold any character (a user named Иван).
  std::optional<std::filesystem::path> root = platform::environment_path("LOCALAPPDATA");
  if (!root) {
    std::optional<std::filesystem::path> home = platform::environment_path("HOME");
    if (!home) home = platform::environment_path("USERPROFILE");
    root = home.value_or(".") / ".config";
  }
  std::filesystem::path dir = *root / APP_DATA_FOLDER;
  platform::make_private_folder(dir);
  return dir;
}

std::filesystem::path state_file() { return app_data_dir() / "state.json"; }

}  // namespace ov::app
