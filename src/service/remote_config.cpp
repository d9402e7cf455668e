#include "service/remote_config.h"

#include "app/config.h"
#include "app/version.h"
#include "net/http_client.h"
#include "util/address.h"
#include "util/text.h"

namespace ov::service {
namespace {

// Addresses the connector accepts as a service base, so a published apiBase can never send the
// user's password or token in the clear off this computer: "http://localhost.example.com" is
// not this computer.
bool acceptable_base(std::string_view base) { return util::secure_or_local_address(base); }

Json with_effective_base(Json config, const std::string& default_base) {
  const Json api_base = config.contains("apiBase") ? config["apiBase"] : Json();
  config["effectiveApiBase"] = effective_api_base(api_base, default_base);
  return config;
}

}  // namespace

Json DEFAULT_CONFIG() {
  return Json{{"enabled", true},
              {"apiBase", ""},
              {"loginPath", "/api/auth/login"},
              {"sessionPath", "/api/auth/session"},
              {"minVersion", "1.0.0"},
              {"latestVersion", "1.0.0"},
              {"downloadUrl", "/tally-connector"},
              {"requireLogin", true},
              {"message", ""}};
}

Json DEFAULT_STATE_CONFIG() {
  return Json{{"enabled", true},          {"requireLogin", true},
              {"minVersion", "1.0.0"},    {"latestVersion", std::string(app::VERSION)},
              {"downloadUrl", "/tally-connector"}, {"message", ""},
              {"effectiveApiBase", ""}};
}

std::string effective_api_base(const Json& api_base, const std::string& default_base) {
  std::string base;
  if (api_base.is_string()) base = std::string(util::trim(api_base.get_ref<const std::string&>()));
  if (base.empty() || !acceptable_base(base)) base = default_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

Json fetch_config(const std::string& api_base, std::chrono::milliseconds timeout) {
  Json config = DEFAULT_CONFIG();
  net::HttpRequest request;
  request.method = "GET";
  request.url = api_base + std::string(CONFIG_PATH);
  request.headers = {{"Accept", "application/json"}};
  request.follow_redirects = false;
  // The whole exchange stays within `timeout`: half for the connection, the rest for the reply.
  request.connect_timeout = timeout / 2;
  request.reply_timeout = timeout - request.connect_timeout;
  try {
    net::HttpResponse response = net::perform(request);
    if (response.status == 200) {
      Json published = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
      if (published.is_object())
        for (auto& [key, value] : published.items()) config[key] = value;
    }
  } catch (const std::exception&) {
    // No answer: the defaults stand until a fetch succeeds.
  }
  return with_effective_base(std::move(config), api_base);
}

bool update_required(std::string_view min_version) {
  return app::version_older(app::VERSION, min_version);
}

bool requires_login(const Json& config) {
  if (!config.is_object()) return true;
  auto it = config.find("requireLogin");
  if (it == config.end()) return true;
  return !(it->is_boolean() && it->get<bool>() == false);
}

}  // namespace ov::service
