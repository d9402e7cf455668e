#include "bridge/frame/reply.h"

#include "bridge/frame/body_schema.h"
#include "util/text.h"

namespace ov::bridge {

Reply Reply::ok(const Json& members) {
  Reply r;
  r.json = Json{{"ok", true}};
  if (members.is_object())
    for (const auto& [key, value] : members.items()) r.json[key] = value;
  return r;
}

Reply Reply::failure(int status, const std::string& message, const Json& extra) {
  Reply r;
  r.status = status;
  r.json = Json{{"ok", false}, {"error", message}};
  if (extra.is_object())
    for (const auto& [key, value] : extra.items()) r.json[key] = value;
  return r;
}

Reply Reply::with_json(Json body, int status) {
  Reply r;
  r.status = status;
  r.json = std::move(body);
  return r;
}

Reply Reply::page(std::string body, std::string content_type, int status) {
  Reply r;
  r.status = status;
  r.text = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

Reply Reply::empty(int status) {
  Reply r = page("", "", status);
  return r;
}

bool Reply::has_header(std::string_view name) const {
  for (const auto& header : headers)
    if (header.first.size() == name.size() && util::starts_with_ascii_ci(header.first, name)) return true;
  return false;
}

Reply malformed_request(const std::vector<Problem>& problems) {
  Json detail = Json::array();
  for (const auto& p : problems) detail.push_back(p.to_json());
  return Reply::with_json(Json{{"ok", false}, {"detail", detail}}, 422);
}

}  // namespace ov::bridge
