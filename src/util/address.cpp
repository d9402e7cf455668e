#include "util/address.h"

#include "util/text.h"

namespace ov::util {

bool secure_or_local_address(std::string_view url) {
  if (starts_with_ascii_ci(url, "https://")) return url.size() > 8;
  constexpr std::string_view http = "http://";
  if (!starts_with_ascii_ci(url, http)) return false;
  std::string_view rest = url.substr(http.size());
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return false;  // no user part
  std::string_view host = authority;
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view after = host.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  std::string lower = to_lower_ascii(host);
  return lower == "localhost" || lower == "127.0.0.1" || lower == "[::1]";
}

}  // namespace ov::util
