#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace ov::bridge {

// The last probe of TallyPrime. Replaced whole by each probe.
struct TallyStatus {
  bool reachable = false;              // the gateway served the health check
  std::optional<std::string> company;  // the company in front; none when unknown
  std::string port;                    // the probing client's base URL ("" before any probe)

  // {"reachable", "company" (null when none), "port"}.
  Json to_json() const;
};

}  // namespace ov::bridge
