#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

// Replaces `target` by a file holding `bytes` so that a power loss leaves either the old or
// the new file, never a torn one: the bytes go to `temp` (same folder, replaced when present),
// which is flushed to stable storage, renamed over `target` in one atomic step, and then the
// folder is flushed. Returns the system's description of the first failure, nothing on
// success; after a failure `temp` no longer exists (unless it could not be removed).
std::optional<std::string> replace_file_durably(const std::filesystem::path& target,
                                                const std::filesystem::path& temp,
                                                std::string_view bytes);

// Renames `from` to `to` only when nothing exists at `to`, in one step (no other program can
// slip a file in between). Returns false with `exists` set when `to` was taken, false with
// `failure` set on any other failure, true once renamed.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists,
                              std::string& failure);

}  // namespace ov::platform
