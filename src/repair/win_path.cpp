#include "repair/win_path.h"

#include <algorithm>
#include <cctype>

#include "platform/system.h"
#include "util/text.h"

namespace ov::repair {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view separators_of(std::string_view path) { return is_native_posix_path(path) ? "/" : "/\\"; }

size_t last_separator(std::string_view path) { return path.find_last_of(separators_of(path)); }

}  // namespace

bool is_native_posix_path(std::string_view path) { return !platform::is_windows() && path.starts_with('/'); }

std::string unquote_path(std::string_view path) {
  std::string_view p = util::trim(path);
  while (!p.empty() && p.front() == '"') p.remove_prefix(1);
  while (!p.empty() && p.back() == '"') p.remove_suffix(1);
  return std::string(p);
}

std::string_view without_trailing_separators(std::string_view path) {
  const std::string_view separators = separators_of(path);
  while (!path.empty() && separators.find(path.back()) != std::string_view::npos) path.remove_suffix(1);
  return path;
}

std::string path_key(std::string_view path) {
  if (is_native_posix_path(path)) return std::string(without_trailing_separators(path));
  std::string key = util::to_lower_ascii(without_trailing_separators(path));
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

bool same_path(std::string_view a, std::string_view b) { return path_key(a) == path_key(b); }

std::string parent_of(std::string_view path) {
  size_t at = last_separator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

std::string_view file_name_of(std::string_view path) {
  size_t at = last_separator(path);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
  const std::string out(without_trailing_separators(folder));
  if (!is_native_posix_path(folder)) return out + '\\' + std::string(name);
  // A name written in Windows' form (a TDL entry "Addons\gst.tcp") names the same file here.
  std::string native(name);
  std::replace(native.begin(), native.end(), '\\', '/');
  return out + '/' + native;
  return out;
}

bool is_drive_path(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         is_separator(path[2]);
}

bool is_absolute_path(std::string_view path) {
  if (is_drive_path(path)) return true;
  return !path.empty() && is_separator(path[0]);  // also a native POSIX path
}

bool ends_with_exe(std::string_view path) {
  return path.size() >= 4 && util::to_lower_ascii(path.substr(path.size() - 4)) == ".exe";
}

}  // namespace ov::repair
