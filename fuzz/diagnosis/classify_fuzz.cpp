// Any bytes, read as TallyPrime's line errors, as a probe snapshot, as a dialog's text and as a
// listening-socket table, must give well-formed results and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/classify.h"
#include "diagnosis/tally_health.h"
#include "platform/tcp_listeners.h"
#include "util/text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_issue(const ov::diagnosis::Issue& issue) {
  check(ov::diagnosis::CATALOGUE.find(issue.code) != nullptr);
  check(!issue.severity.empty() && !issue.title.empty());
  (void)issue.to_json().dump();  // throws, and so fails, on text that is not UTF-8
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const auto& issue : ov::diagnosis::classify_line_errors(lines_of(text))) check_issue(issue);
  for (const auto& issue : ov::diagnosis::classify_line_errors({std::string(text)})) check_issue(issue);

  ov::Json snapshot = ov::Json::parse(text, nullptr, false);
  if (!snapshot.is_discarded()) {
    bool during_import = size > 0 && (data[0] & 1);
    std::vector<uint32_t> before;
    for (size_t i = 0; i < size && i < 4; ++i) before.push_back(data[i]);
    check_issue(ov::diagnosis::classify_unreachable(snapshot, during_import, before));
  }

  std::string dialog = ov::diagnosis::filter_dialog_text(text);
  check(ov::util::is_valid_utf8(dialog) && dialog.size() <= 4 * ov::diagnosis::DIALOG_TEXT_LIMIT);

  auto listeners = ov::platform::parse_tcp_owner_pid_table(text);
  check(listeners.size() <= size / 24);
  return 0;
}
