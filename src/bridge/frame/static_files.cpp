#include "bridge/frame/static_files.h"

#include <system_error>
#include <unordered_map>

#include "app/resources.h"
#include "ov/build_config.h"
#include "util/file.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// True when a URL path segment is safe to join to the folder.
bool safe_segment(std::string_view segment) {
  if (segment == "." || segment == "..") return false;
  for (char c : segment)
    if (c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// True when `file`, with links resolved, still lies inside `root`.
bool inside(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  fs::path real_root = fs::canonical(root, ec);
  if (ec) return false;
  fs::path real_file = fs::canonical(file, ec);
  if (ec) return false;
  auto r = real_root.begin();
  auto f = real_file.begin();
  for (; r != real_root.end(); ++r, ++f)
    if (f == real_file.end() || *r != *f) return false;
  return true;
}

Reply not_found() { return Reply::failure(404, "Not found."); }

}  // namespace

fs::path webui_dir() { return app::resource_path("webui", build::UI_DIR); }

std::optional<fs::path> resolve_static(const fs::path& root, std::string_view url_path) {
  if (!url_path.starts_with('/')) return std::nullopt;
  fs::path file = root;
  size_t start = 1;
  while (start <= url_path.size()) {
    size_t slash = url_path.find('/', start);
    if (slash == std::string_view::npos) slash = url_path.size();
    std::string_view segment = url_path.substr(start, slash - start);
    if (!segment.empty()) {
      if (!safe_segment(segment)) return std::nullopt;
      file /= fs::path(std::u8string(segment.begin(), segment.end()));
    }
    start = slash + 1;
  }
  if (is_dir(file)) file /= "index.html";
  if (!is_file(file) || !inside(root, file)) return std::nullopt;
  return file;
}

std::string content_type_for(const fs::path& file) {
  static const std::unordered_map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
  };
  auto it = types.find(util::to_lower_ascii(file.extension().string()));
  return it == types.end() ? "application/octet-stream" : it->second;
}

Reply static_file(const fs::path& root, std::string_view url_path) {
  auto file = resolve_static(root, url_path);
  if (!file) return not_found();
  auto content = util::read_file(*file);
  if (!content) return not_found();
  return Reply::page(std::move(*content), content_type_for(*file));
}

Reply index_page(const fs::path& root, const std::string& asset_version) {
  auto page = util::read_file(root / "index.html");
  if (!page) return Reply::failure(500, "The connector's window files are missing. Please reinstall the connector.");
  static constexpr std::string_view marker = "__ASSET_VERSION__";
  std::string out;
  out.reserve(page->size());
  size_t from = 0;
  for (size_t at = page->find(marker); at != std::string::npos; at = page->find(marker, from)) {
    out.append(*page, from, at - from);
    out += asset_version;
    from = at + marker.size();
  }
  out.append(*page, from);
  Reply reply = Reply::page(std::move(out), "text/html; charset=utf-8");
  reply.header("Cache-Control", "no-store, must-revalidate");
  return reply;
}

}  // namespace ov::bridge
