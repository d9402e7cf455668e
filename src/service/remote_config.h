#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "util/json.h"

namespace ov::service {

// The configuration the service publishes for the connector, as the connector lays it over
// DEFAULT_CONFIG before adding effectiveApiBase.
Json DEFAULT_CONFIG();

// What /api/state reports while no configuration has been obtained at all: latestVersion is
// this connector's VERSION and effectiveApiBase is "".
Json DEFAULT_STATE_CONFIG();

// The path on the service where the configuration is published.
inline constexpr std::string_view CONFIG_PATH = "/api/tally-connector/config";

// Fetches the configuration from `api_base` + CONFIG_PATH, following no redirect, within
// `timeout` (connection included). Never fails: any transport failure, a status other than
// 200 or a body that is not a JSON object gives DEFAULT_CONFIG. The result always carries
// effectiveApiBase, computed with `api_base` as the default.
Json fetch_config(const std::string& api_base, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The base of every call to the service: `api_base` (the configuration's member, any JSON)
// trimmed, or `default_base` when that is empty, not a text, or not an address the connector
// may send a sign-in to (https, or plain http to this computer); then without trailing "/".
std::string effective_api_base(const Json& api_base, const std::string& default_base);

// True when this connector's VERSION is older than `min_version` (app::version_older).
bool update_required(std::string_view min_version);

// True when `config` asks guarded endpoints for a sign-in: its requireLogin is true or
// missing. Any value other than false (a null, a text) keeps the sign-in required.
bool requires_login(const Json& config);

}  // namespace ov::service
