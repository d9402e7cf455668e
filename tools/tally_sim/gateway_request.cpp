#include "gateway_request.h"

#include "tally_text.h"

namespace ov::sim {

namespace {

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void read_static_variables(GatewayRequest& request) {
  for (pugi::xpath_node sv : request.doc->select_nodes("//STATICVARIABLES")) {
    for (pugi::xml_node var : sv.node().children()) {
      if (var.type() != pugi::node_element) continue;
      std::string name = upper(var.name());
      std::string value = trim(var.text().get());
      if (name == "SVCURRENTCOMPANY") {
        request.companies.push_back(value);
      } else {
        request.variables[name] = value;
      }
    }
  }
}

pugi::xml_node find_collection(const pugi::xml_document& doc, const std::string& id) {
  pugi::xml_node first;
  for (pugi::xpath_node c : doc.select_nodes("//TDL/TDLMESSAGE/COLLECTION")) {
    pugi::xml_node node = c.node();
    if (!first) first = node;
    std::string name = node.attribute("NAME").value();
    if (name.empty()) name = node.attribute("Name").value();
    if (lower(trim(name)) == lower(id)) return node;
  }
  return id.empty() ? first : pugi::xml_node();
}

void classify(GatewayRequest& request) {
  pugi::xml_node envelope = request.doc->child("ENVELOPE");
  pugi::xml_node header = envelope.child("HEADER");
  std::string tally_request = lower(trim(header.child("TALLYREQUEST").text().get()));
  request.type = trim(header.child("TYPE").text().get());
  request.id = trim(header.child("ID").text().get());
  std::string type = lower(request.type);
  pugi::xml_node body = envelope.child("BODY");

  if (tally_request == "export") {
    if (type == "function") request.kind = RequestKind::function;
    if (type == "collection") {
      request.kind = RequestKind::collection;
      request.collection = find_collection(*request.doc, request.id);
    }
    if (type == "data" || type == "object") request.kind = RequestKind::report;
  } else if (tally_request == "export data") {
    request.kind = RequestKind::report;
    request.type = "Data";
    request.id = trim(body.child("EXPORTDATA").child("REQUESTDESC").child("REPORTNAME").text().get());
  } else if (tally_request == "import data" || tally_request == "import") {
    request.kind = RequestKind::import;
    pugi::xml_node import = body.child("IMPORTDATA");
    std::string report = trim(import.child("REQUESTDESC").child("REPORTNAME").text().get());
    if (!report.empty()) request.id = report;
    request.request_data = import.child("REQUESTDATA");
    if (!request.request_data) request.request_data = body.child("DATA");
  }
}

}  // namespace

std::string GatewayRequest::variable(const std::string& upper_name) const {
  auto it = variables.find(upper_name);
  return it == variables.end() ? "" : it->second;
}

GatewayRequest read_request(const std::string& body) {
  GatewayRequest request;
  request.doc = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result parsed =
      request.doc->load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                               pugi::encoding_utf8);
  if (!parsed || !request.doc->child("ENVELOPE")) return request;
  classify(request);
  read_static_variables(request);
  return request;
}

}  // namespace ov::sim
