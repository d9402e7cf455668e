#include "connector_memory.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "util/json.h"

namespace ov::bench {

std::string statement_body(int rows) {
  Json lines = Json::array();
  double balance = 1e7;
  for (int i = 0; i < rows; ++i) {
    const double amount = 100.0 + (i % 9000) * 1.25;
    balance -= amount;
    char text[32], closing[32], date[16];
    std::snprintf(text, sizeof text, "%.2f", amount);
    std::snprintf(closing, sizeof closing, "%.2f", balance);
    std::snprintf(date, sizeof date, "%02d/%02d/24", 1 + i % 28, 7 + (i / 28) % 3);
    lines.push_back({date, "UPI/PAYTM/" + std::to_string(700000 + i) + "/shop " + std::to_string(i % 500), text, "", closing});
  }
  Json smart{{"headers", {"Date", "Narration", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}}, {"rows", lines}};
  return Json{{"smartData", smart}, {"bankLedger", "HDFC Bank"}}.dump();
}

Resident resident(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::map<std::string, double Resident::*> sizes{
      {"VmRSS:", &Resident::now_mb}, {"RssAnon:", &Resident::anonymous_mb}, {"RssFile:", &Resident::file_mb}, {"VmHWM:", &Resident::peak_mb}};
  Resident r;
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string name;
    long value = 0;
    fields >> name >> value;
    if (auto size = sizes.find(name); size != sizes.end()) r.*(size->second) = double(value) / 1024.0;  // kB
    if (name == "Threads:") r.threads = int(value);
  }
  return r;
}

ConnectorRun::ConnectorRun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                           const std::function<void(const std::filesystem::path&)>& prepare) {
  if (prepare) prepare(home_.path());
  std::map<std::string, std::string> environment{
      {"HOME", home_.path().string()}, {"XDG_CACHE_HOME", ""}, {"LOCALAPPDATA", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  for (const auto& [name, value] : env) environment[name] = value;
  process_.emplace(CONNECTOR, args, environment, (home_ / "errors.txt").string(), true);
  for (int i = 0; i < 20 && key_.empty(); ++i) {
    std::optional<std::string> line = process_->read_line(std::chrono::seconds(30));
    if (!line) break;
    if (line->rfind("http://", 0) == 0) key_ = line->substr(line->find("?k=") + 3);
  }
}

ConnectorRun::~ConnectorRun() = default;

}  // namespace ov::bench
