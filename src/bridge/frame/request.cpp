#include "bridge/frame/request.h"

#include "util/text.h"

namespace ov::bridge {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && util::starts_with_ascii_ci(a, b);
}

}  // namespace

size_t Request::header_count(std::string_view name) const {
  size_t count = 0;
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) ++count;
  return count;
}

std::vector<std::string> Request::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) values.push_back(value);
  return values;
}

std::string Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return "";
}

std::optional<std::string> Request::param(std::string_view name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return std::nullopt;
}

const UploadedFile* Request::file(std::string_view name) const {
  for (const auto& [key, value] : files)
    if (key == name) return &value;
  return nullptr;
}

}  // namespace ov::bridge
