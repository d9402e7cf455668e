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
// What --demo says in a build without the demo.
inline constexpr const char* NO_DEMO = "this build of the connector has no demo";

// The service site (a build setting): https, no path, no trailing slash.
const std::string& SITE_URL();

// The resolution rules, given the variable's value (nothing when unset).
std::string resolve_api_base(std::optional<std::string_view> ov_api_base);
std::vector<std::string> allowed_origins(std::optional<std::string_view> ov_dev);

inline constexpr std::string_view STATE_FILE_NAME = "state.json";

// What the process's surroundings decide for one run: read once where the program starts and
// handed down, so that nothing below reads the variables or makes a key of its own.
struct Environment {
  // The per-run local key: 32 random bytes in URL-safe Base64 without padding (43 characters).
  // Never stored, never logged. Empty admits nobody by key.
  std::string local_key;
  // Web origins admitted without the local key; the two development origins only with OV_DEV=1.
  std::vector<std::string> allowed_origins;
  // Where the remote configuration is fetched by default (from OV_API_BASE).
  std::string api_base;
  // The application-data folder: LOCALAPPDATA/OrdovanTallyConnector, or
  // ~/.config/OrdovanTallyConnector without it. Reading it creates nothing: the store makes it
  // (the user's alone) when it opens its state there, once at the start.
  std::filesystem::path data_dir;

  std::filesystem::path state_file() const { return data_dir / STATE_FILE_NAME; }
};

// Reads this process's variables (OV_API_BASE, OV_DEV, the data folder's) and makes the run's
// local key. Creates nothing.
Environment read_environment();

// The environment variable's value, nothing when unset.
std::optional<std::string> env(const char* name);

}  // namespace ov::app
