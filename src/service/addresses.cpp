#include "service/addresses.h"


namespace ov::service {

bool cookie_safe(std::string_view token) {
  if (token.empty() || token.size() > 4096) return false;
  for (unsigned char c : token) {
    bool allowed = c >= 0x21 && c <= 0x7E && c != '"' && c != ',' && c != ';' && c != '\\';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace ov::service
