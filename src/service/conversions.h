#pragma once

#include <string>

#include "util/json.h"

namespace ov::service {

class SaasClient;

// True when the uploaded file's name ends with ".pdf" in any letter case.
bool is_pdf_name(const std::string& name);

// What an upload came to: the service's reply members when it converted the statement, else
// the failure with the status the window should see (the service's when 400 or more, else 400).
struct ConvertOutcome {
  bool ok = false;
  Json members = Json::object();  // the service's reply, when ok
  int status = 200;
  std::string error;
};

// Uploads `bytes` under `filename` ("statement.pdf" when empty). Throws SaasError when the
// service cannot be reached. Holds no lock: the service may take minutes.
ConvertOutcome convert_statement(const SaasClient& client, const std::string& token, const std::string& filename,
                                 const std::string& bytes);

// The user's recent conversions (the service's first page of at most 20), as sent; an empty
// list on any failure.
Json recent_conversions(const SaasClient& client, const std::string& token);

// A stored conversion made ready for the review grid.
struct ReopenOutcome {
  enum class Kind { found, not_found, gone };
  Kind kind = Kind::not_found;
  Json members = Json::object();  // smartData, rawData, metadata, fileName, pagesProcessed
};
ReopenOutcome reopen_conversion(const SaasClient& client, const std::string& token, long long cid);

// The reopened form of a stored conversion record (bare or inside `conversion`), without the
// service: what reopen_conversion answers when the record has rows.
ReopenOutcome shape_conversion(Json reply);

}  // namespace ov::service
