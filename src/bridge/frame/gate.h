#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "bridge/frame/reply.h"
#include "bridge/frame/request.h"

namespace ov::bridge {

// The stages every request passes before its route, in order: the preflight answer, the
// local-key gate, then (on the way out) the security headers and the cross-origin headers.
// The local key and the admitted web origins are the run's (app::Environment).

// True for a CORS preflight: OPTIONS with Access-Control-Request-Method, on any path.
bool is_preflight(const Request& req);
// The answer to a preflight: 204, no body, the allowed methods and headers, and the origin
// (with Private Network Access) only when the origin is admitted.
Reply preflight_reply(const Request& req, const app::Environment& env);

// True for paths behind the local-key gate: those under "/api/".
bool is_gated(std::string_view path);
// True when the request carries exactly one X-OV-Local-Key header, non-empty and equal to the
// local key (compared in constant time).
bool has_local_key(const Request& req, const app::Environment& env);
// The request's Origin when it carries exactly one and that one is admitted.
std::optional<std::string> admitted_origin(const Request& req, const app::Environment& env);
// The gate's verdict: the local key, or an admitted origin.
bool admitted(const Request& req, const app::Environment& env);
// The gate's refusal: 403 with the JSON refusal (no other headers are added later).
Reply unadmitted_reply();

// Adds the security headers that the reply does not carry already.
void add_security_headers(Reply& reply);
// For an admitted origin: Access-Control-Allow-Origin with that origin and Vary: Origin.
void add_cross_origin_headers(const Request& req, const app::Environment& env, Reply& reply);

// True when the two texts are equal; takes the same time for every `given` of a length.
bool constant_time_equal(std::string_view given, std::string_view expected);

}  // namespace ov::bridge
