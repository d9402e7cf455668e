/*
 * Simulates file conversion and its history. A conversion does not examine the uploaded bytes: it
 * returns the prepared data.conversion_result under a new id and appends a matching record to
 * data.history. The list and detail routes read that history back, the first as short summaries
 * and the second as whole records shaped by two switches. The three handlers hold data.mutex
 * throughout and require a session.
 */
#include <httplib.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "ov/build_config.h"
#include "service_sim.h"
#include "sim_state.h"

namespace ov::sim {
namespace {

void answer(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// UTC, as the trailing Z states, with whole seconds.
std::string now_iso() {
  std::time_t t = std::time(nullptr);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return out;
}

// The summary the list shows of a stored conversion.
Json summary_of(const Json& stored) {
  Json s = Json::object();
  // Keys the record lacks are left out rather than sent as null.
  for (const char* key : {"id", "fileName", "bankName", "pageCount", "status", "createdAt"})
    if (stored.contains(key)) s[key] = stored[key];
  const Json& metadata = stored.value("metadata", Json::object());
  // Counted from the stored rows, not from the detail switches, so the count stays the same when
  // detail_of empties the rows. Without smartData it is 0.
  s["transactionCount"] = metadata.contains("smartData") ? metadata["smartData"].value("rows", Json::array()).size() : 0;
  return s;
}

// A stored record as the detail route serves it under the simulator's switches.
Json detail_of(Json stored, const ServiceData& data) {
  if (!data.detail_rows && stored.contains("metadata")) {
    for (const char* key : {"smartData", "rawData"})
      if (stored["metadata"].contains(key)) stored["metadata"][key]["rows"] = Json::array();
  }
  // Wrapped, the record sits under a "conversion" key; otherwise it is the whole reply.
  return data.detail_wrapped ? Json{{"conversion", stored}} : stored;
}

void convert(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  // session_email needs the lock already held, which is why it is taken before the sign-in check.
  if (session_email(req, data).empty()) return answer(res, Json{{"error", "Please sign in."}}, 401);
  if (!req.has_file("file")) return answer(res, Json{{"success", false}, {"error", "No file was uploaded."}}, 400);
  const httplib::MultipartFormData file = req.get_file_value("file");
  Json result = data.conversion_result;
  const long long id = data.next_conversion_id++;
  // Set on a copy, so the prepared result stays unchanged for the next upload. The first
  // conversion after a reset gets 101, the next 102.
  result["conversionId"] = id;
  const Json metadata = result.value("metadata", Json::object());
  Json stored{{"id", id},
              {"fileName", file.filename},
              {"bankName", metadata.value("bankName", Json())},
              {"pageCount", result.value("pagesProcessed", Json(1))},
              {"status", "completed"},
              {"createdAt", now_iso()},
              {"metadata", metadata}};
  // The reply has smartData and rawData at its top level, while a stored record keeps them inside
  // metadata, where summary_of and detail_of look for them.
  stored["metadata"]["smartData"] = result.value("smartData", Json::object());
  stored["metadata"]["rawData"] = result.value("rawData", Json::object());
  data.history.push_back(std::move(stored));
  answer(res, result);
}

void list(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  if (session_email(req, data).empty()) return answer(res, Json{{"error", "Please sign in."}}, 401);
  size_t limit = 20;
  // Text that is not a number reads as 0 and a negative number is raised to 0; both give an empty
  // list. Without the parameter the limit is 20.
  if (req.has_param("limit")) limit = static_cast<size_t>(std::max(0, std::atoi(req.get_param_value("limit").c_str())));
  Json out = Json::array();
  // Walks backwards because new records are appended: the newest come first and the limit drops
  // the oldest.
  for (auto it = data.history.rbegin(); it != data.history.rend() && out.size() < limit; ++it) out.push_back(summary_of(*it));
  answer(res, Json{{"conversions", out}, {"page", 1}});
}

void detail(const httplib::Request& req, httplib::Response& res, ServiceData& data) {
  std::lock_guard<std::mutex> lock(data.mutex);
  if (session_email(req, data).empty()) return answer(res, Json{{"error", "Please sign in."}}, 401);
  // The route matches only paths longer than its prefix, so the remainder is not empty. For
  // /api/conversions/101 it is "101", the same text an integer id of 101 dumps to.
  const std::string id = req.path.substr(std::string("/api/conversions/").size());
  for (const Json& stored : data.history)
    if (stored["id"].dump() == id) return answer(res, detail_of(stored, data));
  answer(res, Json{{"error", "Conversion not found."}}, 404);
}

}  // namespace

Json sample_conversion() {
  // A file that cannot be opened reads as empty text, which fails to parse without throwing. The
  // sample then falls back to column headers with no rows.
  std::ifstream in(std::string(ov::build::SOURCE_DIR) + "/samples/statement.json", std::ios::binary);
  Json smart = Json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), nullptr, false);
  if (!smart.is_object()) smart = Json{{"headers", Json::array({"Date", "Narration", "Withdrawal", "Deposit", "Balance"})},
                                       {"rows", Json::array()}};
  return Json{{"success", true},
              {"rawData", smart},
              {"smartData", smart},
              {"metadata",
               {{"bankName", "Kaveri Coastal Bank"},
                {"accountNumber", "50100234567812"},
                {"accountHolder", "Sharma & Sons Traders"},
                {"ifscCode", "KVCB0004417"},
                {"statementPeriod", "01-07-2024 to 30-09-2024"}}},
              {"pagesProcessed", 6}};
}

std::vector<ServiceRoute> conversion_routes() {
  return {
      {"POST", "/api/hybrid-convert", convert},
      {"GET", "/api/conversions", list},
      {"GET", "/api/conversions/", detail, ServiceRoute::Match::prefix},
  };
}

}  // namespace ov::sim
