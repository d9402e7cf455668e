#pragma once

#include <string>
#include <string_view>

namespace ov::repair {

// Paths handled as UTF-8 text. A Windows path ("C:\...", "\\server\...") is read the same on
// every system, "/" and "\" alike, so that the logic finding and comparing TallyPrime's folders
// runs and is tested anywhere. Off Windows a path beginning with "/" is this system's own (a
// TallyPrime under Wine lives at one): only "/" separates, letter case counts, and joining
// writes "/".

// Whether `path` is this system's own and not Windows' (never on Windows).
bool is_native_posix_path(std::string_view path);

// Trimmed of white space, then of double quotes.
std::string unquote_path(std::string_view path);

// Without trailing "/" and "\".
std::string_view without_trailing_separators(std::string_view path);

// A comparison key: trailing separators removed, "/" made "\", letters lower-cased; a native
// POSIX path only without its trailing "/".
std::string path_key(std::string_view path);

// Whether two paths name the same file or folder, compared by path_key.
bool same_path(std::string_view a, std::string_view b);

// The folder part (everything before the last separator), or empty when there is none.
std::string parent_of(std::string_view path);

// The last component (everything after the last separator).
std::string_view file_name_of(std::string_view path);

// `folder` and `name` joined with one "\"; for a native POSIX folder with "/", and the name's
// "\" made "/".
std::string join_path(std::string_view folder, std::string_view name);

// A drive path ("C:\..." or "C:/..."), a UNC path ("\\server\..."), a rooted "\..." or a
// native POSIX path.
bool is_absolute_path(std::string_view path);

// A drive path ("C:\..." or "C:/...").
bool is_drive_path(std::string_view path);

// Whether `path` ends in ".exe" in any letter case.
bool ends_with_exe(std::string_view path);

}  // namespace ov::repair
