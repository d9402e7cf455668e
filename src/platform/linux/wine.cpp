#include "platform/wine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/environment.h"
#include "util/path_text.h"

extern char** environ;

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The whole of a /proc file (their sizes read as 0, so no size is trusted).
std::string proc_file(std::uint32_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NUL-separated fields of a /proc file such as cmdline or environ.
std::vector<std::string> nul_fields(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::optional<std::string> variable_in(const std::vector<std::string>& environment, std::string_view name) {
  for (const auto& entry : environment)
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  return std::nullopt;
}

bool has_drive_letter(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

bool owned_by_this_user(std::uint32_t pid) {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

fs::path prefix_from(const std::optional<std::string>& wine_prefix, const std::optional<std::string>& home) {
  if (wine_prefix && !wine_prefix->empty()) return fs::path(*wine_prefix);
  if (home && !home->empty()) return fs::path(*home) / ".wine";
  return home_folder() / ".wine";
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

std::vector<fs::path> wine_prefixes() {
  std::vector<fs::path> out;
  auto add = [&](const fs::path& prefix) {
    if (prefix.empty() || !is_folder(prefix)) return;
    if (std::none_of(out.begin(), out.end(), [&](const fs::path& p) { return same_folder(p, prefix); }))
      out.push_back(prefix);
  };
  if (auto given = environment_path("WINEPREFIX")) add(*given);
  if (auto home = home_folder(); !home.empty()) add(home / ".wine");
  return out;
}

std::optional<fs::path> wine_prefix_of(const fs::path& path) {
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    if (is_folder(at / "dosdevices") || is_folder(at / "drive_c")) return at;
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

std::optional<fs::path> path_in_wine_prefix(const fs::path& prefix, std::string_view windows_path) {
  if (!has_drive_letter(windows_path)) return std::nullopt;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windows_path[0])));
  fs::path drive = prefix / "dosdevices" / (std::string(1, letter) + ":");
  if (letter == 'c' && !is_folder(drive)) drive = prefix / "drive_c";
  std::string rest(windows_path.substr(3));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  fs::path located = rest.empty() ? drive : drive / util::path_from_utf8(rest);
  // Through the drive link to the real folder, so the path reads as the one Wine uses.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(located, ec);
  return ec ? located : real;
}

std::vector<std::string> local_locations(std::string_view windows_path) {
  std::vector<std::string> out;
  for (const auto& prefix : wine_prefixes())
    if (auto located = path_in_wine_prefix(prefix, windows_path)) out.push_back(util::path_to_utf8(*located));
  return out;
}

std::optional<WineProcess> wine_process(std::uint32_t pid) {
  if (!owned_by_this_user(pid)) return std::nullopt;
  std::error_code ec;
  const fs::path loader = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec || !loader.filename().string().starts_with("wine")) return std::nullopt;
  const std::vector<std::string> arguments = nul_fields(proc_file(pid, "cmdline"));
  if (arguments.empty() || !(has_drive_letter(arguments.front()) || arguments.front().starts_with('/')))
    return std::nullopt;
  const std::vector<std::string> environment = nul_fields(proc_file(pid, "environ"));
  return WineProcess{pid, arguments.front(),
                     prefix_from(variable_in(environment, "WINEPREFIX"), variable_in(environment, "HOME"))};
}

std::string WineProcess::native_program() const {
  if (!has_drive_letter(program)) return program;
  auto located = path_in_wine_prefix(prefix, program);
  return located ? util::path_to_utf8(*located) : std::string();
}

std::string WineProcess::image_name() const {
  size_t at = program.find_last_of(has_drive_letter(program) ? "\\/" : "/");
  return at == std::string::npos ? program : program.substr(at + 1);
}

bool start_under_wine(const fs::path& exe, const fs::path& folder) {
  const std::optional<fs::path> prefix = wine_prefix_of(exe);
  if (!prefix) return false;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with("WINEPREFIX=")) environment.emplace_back(*entry);
  environment.push_back("WINEPREFIX=" + prefix->string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = exe.string();
  std::vector<char*> argv{const_cast<char*>("wine"), program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Wine's server and its programs outlive this call; they must hold none of this process's
  // output open.
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "wine", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace ov::platform
