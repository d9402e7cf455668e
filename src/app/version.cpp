/*
 * Reduces a version text to three whole numbers and compares those, so "4.10" is newer than "4.9",
 * which a plain text comparison would get backwards.
 */
#include "app/version.h"

#include <charconv>

#include "util/text.h"

namespace ov::app {
namespace {

long long read_piece(std::string_view piece) {
  piece = util::trim(piece);
  // std::from_chars accepts no leading plus, so one is dropped first.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Trailing characters or overflow void the whole piece: "5-beta" counts as 0, not 5.
  if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty()) return 0;
  // A sign is no part of a version number: "-1" reads as "not a number".
  return value < 0 ? 0 : value;
}

}  // namespace

std::array<long long, 3> version_tuple(std::string_view version) {
  std::array<long long, 3> parts{0, 0, 0};
  size_t index = 0;
  while (index < parts.size()) {
    size_t dot = version.find('.');
    parts[index++] = read_piece(version.substr(0, dot));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

bool version_older(std::string_view version, std::string_view other) {
  // std::array compares left to right, so a later piece matters only when the earlier ones are
  // equal.
  return version_tuple(version) < version_tuple(other);
}

}  // namespace ov::app
