#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::app {

// Fixed configuration of the connector for the life of the process.
inline constexpr std::string_view VERSION = "4.5";
inline constexpr std::string_view APP_NAME = "Ordovan Rovuv Ozuriveva";
inline constexpr std::string_view BRAND_NAME = "Ordovan";
inline constexpr std::string_view LOCAL_KEY_HEADER = "X-OV-Local-Key";
inline constexpr std::string_view BRIDGE_HOST = "127.0.0.1";
inline constexpr int BRIDGE_PORT = 8765;
inline constexpr std::string_view APP_MUTEX = "OrdovanTallyConnector.Running.v1";
inline constexpr std::string_view TALLY_HOST = "127.0.0.1";
inline constexpr int TALLY_PORT = 9000;
inline constexpr std::string_view DEFAULT_CONTRA_LEDGER = "Suspense";
inline constexpr std::string_view APP_DATA_FOLDER = "OrdovanTallyConnector";

// The service site (a build setting): https, no path, no trailing slash.
const std::string& SITE_URL();

// The per-run local key: 32 random bytes in URL-safe Base64 without padding (43 characters).
// Made on first use, never stored, never logged.
const std::string& LOCAL_KEY();

// Resolved once from OV_API_BASE at first use.
const std::string& DEFAULT_API_BASE();

// Web origins admitted without the local key; the two development origins only with OV_DEV=1.
const std::vector<std::string>& ALLOWED_ORIGINS();

// The resolution rules, given the variable's value (nothing when unset).
std::string resolve_api_base(std::optional<std::string_view> ov_api_base);
std::vector<std::string> allowed_origins(std::optional<std::string_view> ov_dev);

// The application-data folder, created (with missing parents) on every call when absent:
// LOCALAPPDATA/OrdovanTallyConnector, or ~/.config/OrdovanTallyConnector without it.
std::filesystem::path app_data_dir();

// app_data_dir() / "state.json".
std::filesystem::path state_file();

// The environment variable's value, nothing when unset.
std::optional<std::string> env(const char* name);

}  // namespace ov::app
