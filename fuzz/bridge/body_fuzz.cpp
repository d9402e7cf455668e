// Request bodies come from outside the process: any bytes must give a checked body or a list of
// problems, and whatever is accepted must serialise again.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bridge/frame/body_schema.h"
#include "bridge/frame/json_text.h"

namespace {

using ov::bridge::Type;

// A body with every kind of declared field, shaped like the import routes' bodies.
const ov::bridge::Body& sample_body() {
  static const ov::bridge::Body body = {
      ov::bridge::required("smartData", Type::record({ov::bridge::optional("headers", Type::list_of(Type::text()), ov::Json::array()),
                                                      ov::bridge::optional("rows", Type::list_of(Type::list()), ov::Json::array())})),
      ov::bridge::required("bankLedger", Type::text()),
      ov::bridge::optional("fromDate", Type::text().or_null(), nullptr),
      ov::bridge::optional("dryRun", Type::boolean(), false),
      ov::bridge::optional("port", Type::integer(), 0),
      ov::bridge::optional("mapping", Type::map_of(Type::object()).or_null(), nullptr),
      ov::bridge::optional("extra", Type::any(), nullptr),
  };
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto parsed = ov::bridge::parse_json_text(text)) (void)ov::bridge::dump_json(*parsed);
  std::vector<ov::bridge::Problem> problems;
  if (auto checked = ov::bridge::check_body(text, sample_body(), problems)) {
    (void)ov::bridge::dump_json(*checked);
  } else if (problems.empty()) {
    __builtin_trap();  // a refusal must say why
  }
  return 0;
}
