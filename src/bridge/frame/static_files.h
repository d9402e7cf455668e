#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/frame/reply.h"

namespace ov::bridge {

// The UI folder: "webui" beside the program; when the program has none (it runs from the
// build tree), the UI that this build tree built from ui/.
std::filesystem::path webui_dir();

// The file inside `root` that the URL path names (already percent-decoded), or nothing when it
// names nothing there or would leave the folder ("..", back slashes, drive letters, NUL). A
// path naming a folder gives the folder's "index.html".
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root, std::string_view url_path);

// The Content-Type for a file, by its extension.
std::string content_type_for(const std::filesystem::path& file);

// The reply for a static file: the file with its type, or 404.
Reply static_file(const std::filesystem::path& root, std::string_view url_path);

// The index page: root/index.html with every "__ASSET_VERSION__" replaced by `asset_version`,
// never cached; 500 when the file cannot be read.
Reply index_page(const std::filesystem::path& root, const std::string& asset_version);

}  // namespace ov::bridge
