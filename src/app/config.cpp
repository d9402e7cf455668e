#include "app/config.h"

#include <cstdlib>

#include "ov/build_config.h"
#include "platform/environment.h"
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

std::filesystem::path app_data_dir() {
  // Read as paths, never as narrow text: the folder may hold any character (a user named Иван).
  std::optional<std::filesystem::path> root = platform::environment_path("LOCALAPPDATA");
  if (!root) {
    std::optional<std::filesystem::path> home = platform::environment_path("HOME");
    if (!home) home = platform::environment_path("USERPROFILE");
    root = home.value_or(".") / ".config";
  }
  return *root / APP_DATA_FOLDER;
}

}  // namespace

std::optional<std::string> env(const char* name) { return platform::environment_variable(name); }

const std::string& SITE_URL() {
  static const std::string url = build::SITE_URL;
  return url;
}

std::string resolve_api_base(std::optional<std::string_view> ov_api_base) {
  std::string value(util::trim(ov_api_base.value_or("")));
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (value.empty()) return SITE_URL();
  return util::secure_or_local_address(value) ? value : SITE_URL();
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

Environment read_environment() {
  const std::optional<std::string> api_base = env("OV_API_BASE");
  const std::optional<std::string> dev = env("OV_DEV");
  return Environment{
      .local_key = util::base64url_encode(platform::random_bytes(32)),
      .allowed_origins = allowed_origins(dev ? std::optional<std::string_view>(*dev) : std::nullopt),
      .api_base = resolve_api_base(api_base ? std::optional<std::string_view>(*api_base) : std::nullopt),
      .data_dir = app_data_dir(),
  };
}

}  // namespace ov::app
