#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tally_sim.h"

namespace ov::sim {

// A request to the gateway as TallyPrime reads it.
struct GatewayRequest {
  RequestKind kind = RequestKind::other;
  std::string type;  // header TYPE: "Function", "Collection", "Data" (exports)
  std::string id;    // header ID, or the REPORTNAME of an import or an old-style export
  // Every SVCURRENTCOMPANY of the request, trimmed, in document order.
  std::vector<std::string> companies;
  // The other static variables, names upper-cased; a later one of the same name wins.
  std::map<std::string, std::string> variables;
  std::unique_ptr<pugi::xml_document> doc;
  pugi::xml_node collection;    // the inline TDL COLLECTION named by the ID (collections)
  pugi::xml_node request_data;  // IMPORTDATA/REQUESTDATA (imports)

  std::string variable(const std::string& upper_name) const;
};

// Reads a request body (UTF-8 XML). Never throws: a body that does not parse or names no
// known request gives kind other.
GatewayRequest read_request(const std::string& body);

}  // namespace ov::sim
