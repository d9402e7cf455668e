#include "repair/tally_ini.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "repair/win_path.h"
#include "util/text.h"

namespace ov::repair {
namespace {

// Keys TallyPrime reads together: a missing key goes in beside the last entry of its
// neighbours, where a person editing the file would look for it.
struct Neighbours {
  std::string_view key;
  std::array<std::string_view, 2> beside;
};
constexpr std::array<Neighbours, 4> RELATED_KEYS = {{
    {"client server", {"serverport", "client server"}},
    {"serverport", {"client server", "serverport"}},
    {"tdl", {"tdl", "user tdl"}},
    {"user tdl", {"user tdl", "tdl"}},
}};

// The section TallyPrime reads its settings from.
constexpr std::string_view HOME_SECTION = "[tally]";

// The ending a line gets when no neighbour has one: TallyPrime writes CR LF.
constexpr std::string_view DEFAULT_ENDING = "\r\n";

bool is_section_head(std::string_view text) { return util::trim(text).starts_with('['); }
bool is_blank(std::string_view text) { return util::trim(text).empty(); }

std::string_view after_equals(std::string_view text) {
  size_t eq = text.find('=');
  return eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1);
}

}  // namespace

std::string normalize_key(std::string_view key) {
  std::string out;
  bool space = false;
  for (char c : util::trim(key)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return util::to_lower_ascii(out);
}

TallyIni::TallyIni(std::filesystem::path p, std::string bytes, IniEncoding encoding)
    : path(std::move(p)), original_(std::move(bytes)), encoding_(encoding) {
  bom_ = std::string(byte_order_mark(encoding_));
  if (!std::string_view(original_).starts_with(bom_)) bom_.clear();
  for (auto& raw : split_raw_lines(std::string_view(original_).substr(bom_.size()), encoding_)) {
    std::string text = decode_text(raw.content, encoding_);
    lines_.push_back({std::move(raw.content), std::move(raw.ending), std::move(text)});
  }
}

TallyIni TallyIni::from_bytes(std::filesystem::path path, std::string bytes) {
  IniEncoding encoding = detect_encoding(bytes);
  return TallyIni(std::move(path), std::move(bytes), encoding);
}

TallyIni TallyIni::from_text(std::filesystem::path path, std::string_view text) {
  return TallyIni(std::move(path), util::sanitize_utf8(text), IniEncoding::utf8);
}

TallyIni TallyIni::load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::filesystem::filesystem_error("tally.ini can't be read", path,
                                            ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    int err = errno ? errno : EACCES;
    throw std::filesystem::filesystem_error("tally.ini can't be read", path, std::error_code(err, std::generic_category()));
  }
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad())
    throw std::filesystem::filesystem_error("tally.ini can't be read", path, std::make_error_code(std::errc::io_error));
  return from_bytes(path, std::move(bytes));
}

std::string_view TallyIni::newline() const {
  std::string crlf = encode_ending("\r\n", encoding_);
  bool any = std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.ending == crlf; });
  return any ? "\r\n" : "\n";
}

bool TallyIni::trailing() const { return !lines_.empty() && !lines_.back().ending.empty(); }

std::optional<std::string> TallyIni::key_of(const Line& line) const {
  std::string_view t = util::trim(line.text);
  if (t.empty() || t.starts_with(';') || t.starts_with('[')) return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return normalize_key(t.substr(0, eq));
}

std::string TallyIni::value_of(const Line& line) const { return std::string(util::trim(after_equals(line.text))); }

std::optional<std::string> TallyIni::get(std::string_view key) const {
  std::string want = normalize_key(key);
  for (const auto& line : lines_)
    if (key_of(line) == want) return value_of(line);
  return std::nullopt;
}

std::vector<std::string> TallyIni::get_all(std::string_view key) const {
  std::string want = normalize_key(key);
  std::vector<std::string> out;
  for (const auto& line : lines_)
    if (key_of(line) == want) out.push_back(value_of(line));
  return out;
}

std::string TallyIni::encode_or_refuse(std::string_view text) const {
  if (text.find_first_of("\r\n") != std::string_view::npos)
    throw IniTextError("A setting in tally.ini can't hold a line break.");
  auto bytes = encode_text(text, encoding_);
  if (!bytes)
    throw IniTextError("tally.ini is saved as " + std::string(encoding_name(encoding_)) + ", which can't hold “" +
                       util::sanitize_utf8(text) + "”, so nothing was changed.");
  return *bytes;
}

bool TallyIni::set(std::string_view key, std::string_view value) {
  std::string want = normalize_key(key);
  for (auto& line : lines_) {
    if (key_of(line) != want) continue;
    if (value_of(line) == value) return false;
    std::string encoded = encode_or_refuse(value);
    size_t eq = find_equals(line.content, encoding_);
    std::string equals_and_before = line.content.substr(0, eq + code_unit_size(encoding_));
    bool spaced = space_at(line.content, equals_and_before.size(), encoding_);
    std::string content = equals_and_before + (spaced ? *encode_text(" ", encoding_) : std::string()) + encoded;
    line.text = decode_text(content, encoding_);
    line.content = std::move(content);
    return true;
  }
  insert_entry(key, value);
  return true;
}

void TallyIni::insert_entry(std::string_view key, std::string_view value) {
  std::string_view k = util::trim(key);
  if (k.empty() || k.starts_with(';') || k.starts_with('[') || k.find('=') != std::string_view::npos)
    throw IniTextError("“" + util::sanitize_utf8(key) + "” isn't a setting name tally.ini can hold.");
  std::string content = encode_or_refuse(std::string(k) + "=" + std::string(value));
  size_t at = insertion_index(normalize_key(k));
  std::string ending = ending_near(at);
  std::string text = decode_text(content, encoding_);
  Line line{std::move(content), ending, std::move(text)};
  // A line inserted after a last line without an ending takes over being last: the line above
  // gets the ending it now needs, and the file still ends as it did.
  if (at > 0 && at == lines_.size() && lines_[at - 1].ending.empty()) {
    lines_[at - 1].ending = ending;
    line.ending.clear();
  } else if (at == lines_.size() && lines_.empty()) {
    line.ending.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

size_t TallyIni::insertion_index(const std::string& norm_key) const {
  for (const auto& related : RELATED_KEYS) {
    if (related.key != norm_key) continue;
    for (auto beside : related.beside)
      for (size_t i = lines_.size(); i-- > 0;)
        if (key_of(lines_[i]) == beside) return i + 1;
  }
  // The home section: [Tally] when the file has one, else the first section (with any lines
  // before its head). New keys go after its last line that is not blank.
  size_t begin = 0, end = lines_.size();
  auto head = std::find_if(lines_.begin(), lines_.end(),
                           [](const Line& l) { return util::to_lower_ascii(util::trim(l.text)) == HOME_SECTION; });
  if (head != lines_.end()) {
    begin = static_cast<size_t>(head - lines_.begin()) + 1;
  } else {
    auto first = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return is_section_head(l.text); });
    if (first != lines_.end()) begin = static_cast<size_t>(first - lines_.begin()) + 1;
  }
  for (size_t i = begin; i < lines_.size(); ++i)
    if (is_section_head(lines_[i].text)) {
      end = i;
      break;
    }
  for (size_t i = end; i > begin; --i)
    if (!is_blank(lines_[i - 1].text)) return i;
  return begin;
}

std::string TallyIni::ending_near(size_t index) const {
  for (size_t i = index; i-- > 0;)
    if (!lines_[i].ending.empty()) return lines_[i].ending;
  for (size_t i = index; i < lines_.size(); ++i)
    if (!lines_[i].ending.empty()) return lines_[i].ending;
  return encode_ending(DEFAULT_ENDING, encoding_);
}

size_t TallyIni::remove(std::string_view key, std::string_view value) {
  std::string want = normalize_key(key);
  std::string target = unquote_path(value);
  size_t before = lines_.size();
  std::erase_if(lines_, [&](const Line& l) { return key_of(l) == want && same_path(unquote_path(value_of(l)), target); });
  return before - lines_.size();
}

std::string TallyIni::text() const {
  std::string out;
  for (const auto& l : lines_) out += l.text + decode_text(l.ending, encoding_);
  return out;
}

std::string TallyIni::bytes() const {
  std::string out = bom_;
  for (const auto& l : lines_) out += l.content + l.ending;
  return out;
}

}  // namespace ov::repair
