#include "platform/processes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/wine.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

bool in_searched_prefix(const WineProcess& process, const std::vector<fs::path>& prefixes) {
  std::error_code ec;
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const fs::path& p) { return fs::equivalent(p, process.prefix, ec); });
}

// The Wine process `pid` when it runs in one of the prefixes searched for TallyPrime: a Wine
// of another prefix (a test's, say) is not the user's TallyPrime.
std::optional<WineProcess> searched_wine_process(std::uint32_t pid, const std::vector<fs::path>& prefixes) {
  auto process = wine_process(pid);
  if (!process || !in_searched_prefix(*process, prefixes)) return std::nullopt;
  return process;
}

// Seconds since the epoch at which the system started (the "btime" line of /proc/stat).
std::optional<double> boot_unix_seconds() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("btime ")) return std::strtod(line.c_str() + 6, nullptr);
  return std::nullopt;
}

}  // namespace

// Off Windows the processes watched are Windows programs that Wine runs: those of the Wine
// prefixes searched, each under the image name Wine gives it.
std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  const std::vector<fs::path> prefixes = wine_prefixes();
  if (prefixes.empty()) return out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    if (auto process = searched_wine_process(pid, prefixes)) out.push_back({pid, process->image_name()});
  }
  return out;
}

std::string process_image_name(std::uint32_t pid) {
  auto process = searched_wine_process(pid, wine_prefixes());
  return process ? process->image_name() : std::string();
}

std::optional<double> process_start_unix_seconds(std::uint32_t pid) {
  if (!searched_wine_process(pid, wine_prefixes())) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name, in parentheses, may hold spaces: the fields are counted after it.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // starttime is field 22; the name is field 2, so it is the 20th after the name.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  auto boot = boot_unix_seconds();
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (!fields || !boot || ticks <= 0) return std::nullopt;
  return *boot + std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
}

}  // namespace ov::platform
