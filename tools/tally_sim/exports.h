#pragma once

#include <string>
#include <vector>

#include "company.h"
#include "gateway_request.h"

namespace ov::sim {

// What an export can see: the loaded companies and the one the request is aimed at.
struct ExportScope {
  std::vector<Company*> loaded;  // in the order TallyPrime loaded them
  Company* target = nullptr;     // nullptr when no company is in front or named
  bool empty_primary_parent = false;  // write <PARENT/> where the parent is Primary
};

// The reply to an export request (kind function, collection or report), as TallyPrime writes it.
// Exports never change the books, except to refresh the cached XML of vouchers.
std::string export_reply(const GatewayRequest& request, const ExportScope& scope);

}  // namespace ov::sim
