#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"

namespace ov::bridge {

// What a route answers: a JSON object by default, or a page of another type.
struct Reply {
  int status = 200;
  Json json = Json::object();
  std::optional<std::string> text;  // when set, the body instead of `json`
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;

  // {"ok": true} followed by the members of `members` (an object).
  static Reply ok(const Json& members = Json::object());
  // {"ok": false, "error": message} followed by the members of `extra`, with `status`.
  static Reply failure(int status, const std::string& message, const Json& extra = Json::object());
  // `body` as it is, with `status`.
  static Reply with_json(Json body, int status = 200);
  // A page of `content_type` (an HTML page, a file).
  static Reply page(std::string body, std::string content_type, int status = 200);
  // No body at all (such as 204).
  static Reply empty(int status);

  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // True when a header of that name (in any letter case) is set.
  bool has_header(std::string_view name) const;
};

// The refusal of a body or path parameter: 422 with `detail` listing the problems.
struct Problem;
Reply malformed_request(const std::vector<Problem>& problems);

}  // namespace ov::bridge
