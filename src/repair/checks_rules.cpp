// The small rules the checks and the fixes share, and the JSON form of the check records.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "repair/checks.h"
#include "repair/win_path.h"
#include "util/text.h"

namespace ov::repair {

// Line ends, signs and range are settled here so that callers only handle a number or nothing.
// "9000" and " 9000 " both give 9000, while "" gives nothing.
std::optional<int> parse_int(std::string_view value) {
  value = util::trim(value);
  // std::from_chars accepts a minus sign but not a plus, so a leading plus is dropped first.
  if (value.starts_with('+')) value.remove_prefix(1);
  int out = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
  // The whole text has to be used up: "9000x" stops at the x and gives nothing, as does a number
  // too large for int.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return out;
}

std::string age_text(std::optional<double> seconds) {
  if (!seconds) return "";
  // A negative age counts as 0. The casts below cut fractions off, so 150 seconds reads "2
  // minutes", while 5,400 reads "1.5 hours".
  double s = std::max(0.0, *seconds);
  if (s < 90) return std::to_string(static_cast<long long>(s)) + " seconds";
  if (s < 5400) return std::to_string(static_cast<long long>(s / 60)) + " minutes";
  char hours[32];
  std::snprintf(hours, sizeof hours, "%.1f hours", s / 3600);
  return hours;
}

std::string dmy(std::string_view text) {
  text = util::trim(text);
  // Only length and digits are tested, not the calendar. "20240401" becomes "01-04-2024".
  bool eight_digits = text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!eight_digits) return std::string(text);
  return std::string(text.substr(6, 2)) + "-" + std::string(text.substr(4, 2)) + "-" + std::string(text.substr(0, 4));
}

bool gateway_on(const TallyIni& ini) {
  // A missing entry reads as empty text and so counts as off; letter case doesn't matter.
  std::string mode = util::to_lower_ascii(util::trim(ini.get("Client Server").value_or("")));
  return mode == "both" || mode == "server";
}

int settings_port(const TallyIni& ini) {
  auto port = parse_int(ini.get("ServerPort").value_or(""));
  // Text that isn't a number also falls back to the default port.
  return port && *port != 0 ? *port : diagnosis::DEFAULT_PORT;
}

std::optional<InstallRecord> chosen_install(System& system, const Context& ctx) {
  auto found = system.installs(ctx.remembered_exe());
  for (const auto& install : found)
    if (install.running) return install;
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<std::string> missing_addons(System& system, const TallyIni& ini, std::string_view tally_dir) {
  std::vector<std::string> missing;
  for (const auto& entry : ini.get_all("TDL")) {
    std::string path = resolve_tdl(entry, tally_dir);
    // The entry is kept exactly as tally.ini spells it, because remove_missing_tdl passes it back
    // to TallyIni::remove.
    if (path.empty() || (!system.exists(path) && system.folder_exists(parent_of(path)))) missing.push_back(entry);
  }
  return missing;
}

std::string addon_name(std::string_view entry) {
  std::string unquoted = unquote_path(entry);
  // `name` is a view into `unquoted`, so the result is copied before that string goes away.
  std::string_view name = file_name_of(unquoted);
  return name.empty() ? std::string(entry) : std::string(name);
}

Json FixRecord::to_json() const {
  Json out = {{"id", id}, {"label", label}, {"params", params}, {"confirm", confirm}};
  // Written last, so an extra member with the same key as one above would replace it.
  for (const auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

Json CheckRecord::to_json() const {
  Json fix_list = Json::array();
  for (const auto& f : fixes) fix_list.push_back(f.to_json());
  return {{"id", id},           {"group", group},
          {"label", label},     {"status", status},
          {"summary", summary}, {"issue", issue ? issue->to_json() : Json(nullptr)},
          {"fixes", fix_list}};
}

Json TallyRecord::to_json() const {
  return {{"exe", exe}, {"ini", ini}, {"version", version}, {"port", port}, {"company", company}};
}

Json CheckReport::to_json() const {
  Json check_list = Json::array();
  for (const auto& c : checks) check_list.push_back(c.to_json());
  // The counts are passed on as stored, not worked out again from the list.
  return {{"checks", check_list}, {"problems", problems}, {"warnings", warnings},
          {"ready", ready},       {"tally", tally.to_json()}, {"backups", Json(backups)}};
}

}  // namespace ov::repair
