#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "repair/ini_codec.h"

namespace ov::repair {

inline constexpr std::string_view INI_NAME = "tally.ini";

// A key or value that can't go into tally.ini as asked: a character the file's encoding can't
// hold, or a line break that would split the line. Nothing was changed.
class IniTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One tally.ini, held as the file's own bytes line by line, so that an edit changes the one
// line it has to and nothing else: comments, order, spelling of keys, spacing, the encoding
// and every line's own ending survive byte for byte.
//
// An entry is a line that, trimmed, is not empty, does not begin with ";" or "[", and holds
// "=". Its key is the text before the first "=" with runs of white space made one space, the
// ends trimmed and letters lower-cased; its value is the text after it, trimmed. Keys of all
// sections form one namespace, as TallyPrime reads them; a key may occur more than once.
// Not thread-safe; one editor lives for one check or one fix.
class TallyIni {
 public:
  // Reads the file. Throws std::filesystem::filesystem_error when it is missing or unreadable.
  static TallyIni load(const std::filesystem::path& path);
  // The editor of `bytes` as found in a file at `path` (nothing is read).
  static TallyIni from_bytes(std::filesystem::path path, std::string bytes);
  // The editor of UTF-8 `text`, written without a byte-order mark.
  static TallyIni from_text(std::filesystem::path path, std::string_view text);

  // The file this editor writes to; restore points a loaded backup at the live file.
  std::filesystem::path path;

  IniEncoding encoding() const { return encoding_; }
  // "\r\n" when any line ends in CR LF, else "\n".
  std::string_view newline() const;
  // Whether the last line has a line ending.
  bool trailing() const;

  std::optional<std::string> get(std::string_view key) const;
  std::vector<std::string> get_all(std::string_view key) const;

  // Gives the first entry of `key` the value `value`, rewriting only that line: the bytes up to
  // and including its "=" stay, then one space when the old value was preceded by one, then
  // the value. An absent key gets a new line `key=value` beside a related key, else at the end
  // of the section TallyPrime reads its settings from ([Tally], else the first). Returns true
  // when the text changed. Throws IniTextError (changing nothing) for a text the encoding
  // can't hold or one holding a line break.
  bool set(std::string_view key, std::string_view value);

  // Removes every entry of `key` whose value, stripped of double quotes, names the same path
  // as `value` (letter case and slash direction ignored). Returns how many lines went.
  size_t remove(std::string_view key, std::string_view value);

  // The text as UTF-8, line endings as they stand (no byte-order mark).
  std::string text() const;
  // The file's bytes as they would be written, byte-order mark included.
  std::string bytes() const;
  // The bytes as they were loaded.
  const std::string& original_bytes() const { return original_; }
  // Whether bytes() differs from the bytes at load.
  bool changed() const { return bytes() != original_; }

 private:
  struct Line {
    std::string content;  // the file's bytes, without the ending
    std::string ending;   // the line's own ending as the file's bytes; empty for a last line without one
    std::string text;     // content decoded to UTF-8
  };

  TallyIni(std::filesystem::path path, std::string bytes, IniEncoding encoding);

  std::optional<std::string> key_of(const Line& line) const;  // normalised; nothing for a non-entry
  std::string value_of(const Line& line) const;
  std::string encode_or_refuse(std::string_view text) const;
  void insert_entry(std::string_view key, std::string_view value);
  size_t insertion_index(const std::string& norm_key) const;
  std::string ending_near(size_t index) const;

  std::string original_;
  std::string bom_;
  IniEncoding encoding_;
  std::vector<Line> lines_;
};

// A key as tally.ini compares keys: white-space runs made one space, trimmed, lower-cased.
std::string normalize_key(std::string_view key);

}  // namespace ov::repair
