#include "diagnosis/diagnose.h"

#include <algorithm>
#include <map>

namespace ov::diagnosis {
namespace {

constexpr std::string_view MISSING_VALUE = "…";

// Replaces each "{name}" of `text` by its value in `fill`, or by "…" when it has none. Values
// are put in as they are, never read again for placeholders.
std::string fill_template(std::string_view text, const std::map<std::string, std::string, std::less<>>& fill) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('{', at);
    size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    auto it = fill.find(text.substr(open + 1, close - open - 1));
    out.append(it == fill.end() ? MISSING_VALUE : std::string_view(it->second));
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

bool is_empty_action(const Json& action) {
  return action.is_null() || (action.is_structured() && action.empty()) ||
         (action.is_string() && action.get_ref<const std::string&>().empty());
}

}  // namespace

Json Issue::to_json() const {
  Json j{
      {"code", code},   {"severity", severity}, {"title", title}, {"why", why},
      {"steps", steps}, {"detail", detail},     {"rows", rows},
  };
  if (!action.is_null()) j["action"] = action;
  return j;
}

Issue issue(IssueCode code, const IssueArgs& args) {
  const CatalogueEntry* entry = &CATALOGUE[code];

  std::map<std::string, std::string, std::less<>> fill;
  for (const auto& p : args.params) fill[p.name] = p.value;
  fill["detail"] = args.detail;
  fill.try_emplace("port", std::to_string(DEFAULT_PORT));

  Issue out;
  out.code = std::string(entry->code.name());
  out.severity = std::string(entry->severity);
  out.title = fill_template(entry->title, fill);
  out.why = fill_template(entry->why, fill);
  for (const auto& step : entry->steps) out.steps.push_back(fill_template(step, fill));
  out.detail = args.detail;
  out.rows = args.rows;
  std::sort(out.rows.begin(), out.rows.end());
  out.rows.erase(std::unique(out.rows.begin(), out.rows.end()), out.rows.end());
  if (!is_empty_action(args.action)) out.action = args.action;
  return out;
}

bool has_blocker(const std::vector<Issue>& issues) {
  return std::any_of(issues.begin(), issues.end(), [](const Issue& i) { return i.severity == BLOCKER; });
}

std::string host_of(std::string_view url) {
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  url = url.starts_with('[') ? url.substr(0, url.find(']') + 1) : url.substr(0, url.find(':'));
  return std::string(url);
}

}  // namespace ov::diagnosis
