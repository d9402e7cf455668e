#pragma once

#include <nlohmann/json.hpp>

namespace ov {

// The one JSON type of the project. Ordered, because the window, the service and the state
// file all see members in the order the connector writes them.
using Json = nlohmann::ordered_json;

}  // namespace ov
