#pragma once

#include <nlohmann/json.hpp>

namespace ov {

// The one JSON type of the project. Ordered, because the window, the service and the state
// file all see members in the order the connector writes them.
using Json = nlohmann::ordered_json;

}  // namespace ov

// Defines to_json/from_json for a plain struct against ov::Json, members in the order listed.
// (nlohmann's own NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE binds only to nlohmann::json.)
#define OV_DEFINE_JSON(Type, ...)                                                  \
  inline void to_json(::ov::Json& nlohmann_json_j, const Type& nlohmann_json_t) {   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))        \
  }                                                                                 \
  inline void from_json(const ::ov::Json& nlohmann_json_j, Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM, __VA_ARGS__))      \
  }
