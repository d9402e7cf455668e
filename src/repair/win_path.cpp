#include "repair/win_path.h"

#include <algorithm>
#include <cctype>

#include "util/text.h"

namespace ov::repair {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

std::string unquote_path(std::string_view path) {
  std::string_view p = util::trim(path);
  while (!p.empty() && p.front() == '"') p.remove_prefix(1);
  while (!p.empty() && p.back() == '"') p.remove_suffix(1);
  return std::string(p);
}

std::string_view without_trailing_separators(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  return path;
}

std::string path_key(std::string_view path) {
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
  std::string out(without_trailing_separators(folder));
  out += '\\';
  out += name;
  return out;
}

bool is_absolute_path(std::string_view path) {
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      is_separator(path[2]))
    return true;
  return !path.empty() && is_separator(path[0]);
}

bool ends_with_exe(std::string_view path) {
  return path.size() >= 4 && util::to_lower_ascii(path.substr(path.size() - 4)) == ".exe";
}

}  // namespace ov::repair
