#include "repair/checks.h"

#include <algorithm>
#include <filesystem>

#include "app/config.h"
#include "app/version.h"
#include "diagnosis/classify.h"
#include "repair/win_path.h"
#include "tally/tally_error.h"
#include "util/text.h"

namespace ov::repair {
namespace {

using diagnosis::issue;

// What the earlier checks found, for the later ones.
struct Findings {
  System& system;
  Context& ctx;
  int port = 0;
  diagnosis::ProbeSnapshot snap{};
  bool running = false;
  std::optional<InstallRecord> install{};
  std::string close_note{};  // CLOSE_NOTE when TallyPrime has to be closed first, else empty
  std::optional<TallyIni> ini{};
  bool setting_failed = false;
  bool port_taken = false;    // another program listens on the connector's port
  bool listening = false;     // TallyPrime listens on the connector's port
  bool blocked_above = false; // not running, hung, or showing a message
  bool answered = false;
  std::string current{};      // the company in front, as TallyPrime answered
  std::vector<std::string> loaded{};
  std::string unread{};       // why the open companies are unknown though TallyPrime answered
  std::string target{};       // the company the connector works with
};

FixRecord fix(std::string id, std::string label, Json params = Json::object(), std::string_view confirm = "",
              Json extra = Json::object()) {
  return {std::move(id), std::move(label), std::move(params), std::string(confirm), std::move(extra)};
}

const Json AFTER_USER = {{"after", "user"}};

FixRecord show_tally_for_user() { return fix("show_tally", "Show TallyPrime", Json::object(), "", AFTER_USER); }

void verdict(CheckRecord& check, std::string_view status, std::string summary = "",
             std::optional<diagnosis::Issue> found = std::nullopt, std::vector<FixRecord> fixes = {}) {
  check.status = status;
  check.summary = std::move(summary);
  check.issue = std::move(found);
  check.fixes = std::move(fixes);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::string folded(std::string_view name) { return util::to_lower_ascii(util::trim(name)); }

bool contains(const std::vector<int>& ports, int port) {
  return std::find(ports.begin(), ports.end(), port) != ports.end();
}

// --- TallyPrime ---

void installed(Findings& f, CheckRecord& check) {
  if (f.install) {
    std::vector<std::string> name;
    for (const auto* part : {&f.install->name, &f.install->version})
      if (!part->empty()) name.push_back(*part);
    return verdict(check, OK, join(name, " ") + " — " + f.install->dir);
  }
  if (f.running) return verdict(check, OK, "TallyPrime is running (its folder couldn't be read)");
  Json input = {{"input", {{"name", "folder"}, {"placeholder", "C:\\Program Files\\TallyPrime"}}}};
  verdict(check, FAIL, "", issue("TALLY_NOT_INSTALLED"), {fix("locate_tally", "Use this folder", Json::object(), "", input)});
}

void running(Findings& f, CheckRecord& check) {
  int copies = static_cast<int>(f.snap.pids.size());
  if (f.running && copies > 1)
    return verdict(check, WARN, util::printf_text("%d copies are open", copies),
                   issue("MULTIPLE_TALLY", {.params = {{"count", copies}, {"port", f.port}}}),
                   {fix("show_tally", "Show TallyPrime")});
  if (f.running) return verdict(check, OK, f.snap.age_seconds ? "Open for " + age_text(f.snap.age_seconds) : "");
  std::vector<FixRecord> fixes;
  if (f.install) {
    // A folder found only by searching may not be the user's TallyPrime: they see which first.
    std::string confirm = f.install->needs_confirmation() ? "This starts TallyPrime from " + f.install->exe + "." : "";
    fixes.push_back(fix("start_tally", "Start TallyPrime", Json::object(), confirm));
  }
  verdict(check, FAIL, "", issue("TALLY_NOT_RUNNING"), std::move(fixes));
}

void control(Findings& f, CheckRecord& check) {
  if (!f.running) return verdict(check, SKIP, "Needs TallyPrime open");
  bool elevated = !f.snap.pids.empty() && f.system.is_elevated(f.snap.pids.front()) == true;
  if (elevated && !f.system.self_elevated())
    return verdict(check, WARN, "TallyPrime runs as administrator", issue("TALLY_ELEVATED"));
  verdict(check, OK);
}

void responsive(Findings& f, CheckRecord& check) {
  if (!f.running) return verdict(check, SKIP, "Needs TallyPrime open");
  if (f.snap.hung == true)
    return verdict(check, FAIL, "Windows reports “Not Responding”", issue("TALLY_HUNG"),
                   {fix("wait_ready", "Wait up to a minute", {{"seconds", 60}}),
                    fix("end_tally", "End and reopen TallyPrime", Json::object(), END_NOTE, {{"danger", true}})});
  verdict(check, OK);
}

void message(Findings& f, CheckRecord& check) {
  if (!f.running || f.snap.hung == true) return verdict(check, SKIP, "Needs TallyPrime responding");
  if (f.snap.dialogs.empty()) return verdict(check, OK);
  diagnosis::ProbeSnapshot first = f.snap;
  first.hung = false;
  first.dialogs.resize(1);
  diagnosis::Issue found = diagnosis::classify_unreachable(first);
  // The fix ends TallyPrime only while this very message is still on screen.
  FixRecord remedy = found.code == "TALLY_INTERNAL_ERROR"
                         ? fix("end_tally", "Close and reopen TallyPrime", {{"dialog", first.dialogs[0].title}}, CRASHED_NOTE)
                         : show_tally_for_user();
  std::string summary = found.detail;
  verdict(check, FAIL, std::move(summary), std::move(found), {std::move(remedy)});
}

// --- Connection ---

void setting(Findings& f, CheckRecord& check) {
  if (!f.ini) return verdict(check, SKIP, "TallyPrime's settings file (tally.ini) wasn't found");
  std::string mode(util::trim(f.ini->get("Client Server").value_or("")));
  int found = settings_port(*f.ini);
  if (!gateway_on(*f.ini)) {
    f.setting_failed = true;
    std::string shown = mode.empty() ? "not set" : mode;
    return verdict(check, FAIL, "Acting as: " + shown,
                   issue("GATEWAY_OFF_SETTING", {.params = {{"mode", shown}, {"port", f.port}}}),
                   {fix("enable_gateway", "Turn the connection on", {{"port", f.port}}, f.close_note)});
  }
  if (found != f.port) {
    f.setting_failed = true;
    return verdict(check, FAIL, util::printf_text("TallyPrime: port %d · connector: port %d", found, f.port),
                   issue("PORT_SETTING_DIFFERENT", {.params = {{"found", found}, {"port", f.port}}}),
                   {fix("use_port", util::printf_text("Use port %d here", found), {{"port", found}}),
                    fix("enable_gateway", util::printf_text("Set TallyPrime to port %d", f.port), {{"port", f.port}}, f.close_note)});
  }
  verdict(check, OK, util::printf_text("Acting as %s, port %d", mode.c_str(), found));
}

// The first port above the connector's that no listener holds; nothing when none is free.
std::optional<int> port_to_move_to(const std::vector<diagnosis::Listener>& table, int port) {
  std::vector<int> taken;
  for (const auto& l : table) taken.push_back(l.port);
  int start_at = port + 1;
  int stop = std::min(65535, std::max(FREE_PORT_TO, start_at + (FREE_PORT_TO - FREE_PORT_FROM)));
  return free_port(taken, start_at, stop);
}

void port_free(Findings& f, CheckRecord& check) {
  auto table = f.system.listeners();
  std::vector<std::uint32_t> others;
  for (const auto& l : table)
    if (l.port == f.port && std::find(f.snap.pids.begin(), f.snap.pids.end(), l.pid) == f.snap.pids.end())
      others.push_back(l.pid);
  if (others.empty())
    return verdict(check, OK, contains(f.snap.listening_ports, f.port) ? "TallyPrime has it" : "No other program is using it");
  f.port_taken = true;
  std::string program = f.system.process_name(others.front());
  if (program.empty()) program = "process " + std::to_string(others.front());
  auto free = port_to_move_to(table, f.port);
  diagnosis::Params params = {{"port", f.port}, {"program", program}};
  if (free) params.emplace_back("free", *free);
  std::vector<FixRecord> fixes;
  if (free && f.ini)
    fixes.push_back(fix("move_tally_port", util::printf_text("Move TallyPrime to port %d", *free), {{"port", *free}}, f.close_note));
  verdict(check, FAIL, "Used by " + program, issue("PORT_TAKEN", {.params = params}), std::move(fixes));
}

diagnosis::Issue needs_restart(int port) { return issue("GATEWAY_NEEDS_RESTART", {.params = {{"port", port}}}); }
FixRecord restart_fix() { return fix("restart_tally", "Restart TallyPrime", Json::object(), CLOSE_NOTE); }

void listening(Findings& f, CheckRecord& check) {
  if (f.blocked_above) return verdict(check, SKIP, "Waiting on the problems above");
  if (f.listening) return verdict(check, OK, util::printf_text("Listening on port %d", f.port));
  if (f.port_taken || f.setting_failed) return verdict(check, SKIP, "Fix the problem above first");
  if (f.snap.age_seconds && *f.snap.age_seconds < STARTING_GRACE) {
    int age = static_cast<int>(*f.snap.age_seconds);
    return verdict(check, FAIL, "", issue("TALLY_STARTING", {.params = {{"age", age}}}),
                   {fix("wait_ready", "Wait until it's ready")});
  }
  if (!f.snap.listening_ports.empty()) {
    int found = f.snap.listening_ports.front();
    // tally.ini already names the connector's port (the setting passed): TallyPrime still
    // listens where it was when it started, and a restart brings it over. Moving the
    // connector to the old port would only make the setting check fail next time.
    if (f.ini) return verdict(check, FAIL, util::printf_text("Listening on port %d", found), needs_restart(f.port), {restart_fix()});
    return verdict(check, FAIL, util::printf_text("Listening on port %d", found),
                   issue("PORT_MISMATCH", {.params = {{"found", found}, {"port", f.port}}}),
                   {fix("use_port", util::printf_text("Use port %d here", found), {{"port", found}})});
  }
  if (f.ini && gateway_on(*f.ini))
    return verdict(check, FAIL, util::printf_text("Not listening on port %d", f.port), needs_restart(f.port), {restart_fix()});
  verdict(check, FAIL, util::printf_text("Not listening on port %d", f.port), issue("GATEWAY_OFF", {.params = {{"port", f.port}}}));
}

void answers(Findings& f, CheckRecord& check) {
  if (!f.listening || f.blocked_above) return verdict(check, SKIP, "Waiting on the problems above");
  if (!f.snap.port_open)
    return verdict(check, FAIL, "The connection is refused", issue("FIREWALL_BLOCKED", {.params = {{"port", f.port}}}));
  double asked_at = f.system.now();
  try {
    const tally::Outcome<std::optional<std::string>> in_front = f.ctx.client("").current_company_quick();
    f.answered = true;
    if (in_front.answered()) f.current = in_front.answer().value_or("");
    else f.unread = tally::no_answer_text(in_front);
    verdict(check, OK, util::printf_text("Answered in %.1f s", f.system.now() - asked_at));
  } catch (const tally::TallyError& e) {
    verdict(check, FAIL, "No answer within a few seconds", issue("TALLY_BLOCKED", {.detail = e.what()}),
            {show_tally_for_user()});
  }
}

void addons(Findings& f, CheckRecord& check) {
  if (!f.ini) return verdict(check, SKIP, "tally.ini wasn't found");
  auto entries = f.ini->get_all("TDL");
  if (folded(f.ini->get("User TDL").value_or("yes")) == "no") return verdict(check, OK, "Add-ons are switched off");
  const std::string& dir = f.install->dir;
  auto missing = missing_addons(f.system, *f.ini, dir);
  if (!missing.empty()) {
    std::vector<std::string> names;
    for (const auto& entry : missing) names.push_back(addon_name(entry));
    std::string files = join(names, ", ");
    return verdict(check, WARN, "Missing: " + files,
                   issue("TDL_FILE_MISSING", {.params = {{"count", static_cast<int>(missing.size())}, {"files", files}}}),
                   {fix("remove_missing_tdl", "Remove the missing add-ons", Json::object(), f.close_note)});
  }
  if (entries.empty()) return verdict(check, OK, "No add-ons are loaded");
  // Files whose folder can't be reached now are neither present nor known to be gone.
  int unreachable = 0;
  for (const auto& entry : entries) unreachable += f.system.exists(resolve_tdl(entry, dir)) ? 0 : 1;
  int count = static_cast<int>(entries.size());
  if (unreachable > 0)
    return verdict(check, OK, util::count_of(count, "add-on", "add-ons") + util::printf_text(", %d in a folder that can't be reached now", unreachable));
  verdict(check, OK, util::count_of(count, "add-on", "add-ons") + ", all present");
}

// --- Company ---

void company_open(Findings& f, CheckRecord& check) {
  if (!f.answered) return verdict(check, SKIP, "Needs TallyPrime answering");
  if (f.unread.empty()) {
    try {
      const tally::Outcome<std::vector<tally::CompanyEntry>> listed = f.ctx.client("").list_companies();
      if (listed.answered())
        for (const auto& company : listed.answer()) f.loaded.push_back(company.name);
      else
        f.unread = tally::no_answer_text(listed);
    } catch (const tally::TallyError& e) {
      f.unread = e.what();
    }
  }
  // Which company is open is unknown, not none: the later company checks wait on it.
  if (!f.unread.empty()) {
    return verdict(check, FAIL, f.unread, issue("COMPANIES_NOT_READ", {.detail = f.unread}), {show_tally_for_user()});
  }
  if (f.loaded.empty() && f.current.empty())
    return verdict(check, FAIL, "", issue("NO_COMPANY"), {show_tally_for_user()});
  verdict(check, OK, f.loaded.empty() ? f.current : join(f.loaded, ", "));
}

void company_selected(Findings& f, CheckRecord& check) {
  if (!f.answered || (f.loaded.empty() && f.current.empty())) return verdict(check, SKIP, "Needs a company open");
  const std::string& selected = f.ctx.selected();
  if (util::trim(selected).empty()) {
    f.target = !f.current.empty() ? f.current : f.loaded.front();
    return verdict(check, OK, "Using the company open in TallyPrime (" + f.target + ")");
  }
  // The companies to compare with and to offer: those listed, else the one in front.
  std::vector<std::string> open = f.loaded.empty() ? std::vector<std::string>{f.current} : f.loaded;
  for (const auto& name : open)
    if (folded(name) == folded(selected)) {
      f.target = selected;
      return verdict(check, OK, "“" + selected + "” is open");
    }
  std::vector<FixRecord> fixes;
  bool choice = open.size() > 1;
  for (size_t i = 0; i < open.size() && i < 4; ++i)
    fixes.push_back(fix("use_company", "Use “" + open[i] + "”", {{"company", open[i]}}, "", {{"choice", choice}}));
  verdict(check, FAIL, "“" + selected + "” isn't open", issue("COMPANY_NOT_OPEN", {.params = {{"company", selected}}}),
          std::move(fixes));
}

void company_readable(Findings& f, CheckRecord& check) {
  if (f.target.empty()) return verdict(check, SKIP, "Needs the company open");
  tally::CompanyInfo info;
  std::string unread;  // why the details are not there, when TallyPrime's reply gave no answer
  try {
    const tally::Outcome<tally::CompanyInfo> read = f.ctx.client(f.target).company_info();
    info = read.answer_or_empty();
    unread = tally::no_answer_text(read);
  } catch (const tally::TallyError& e) {
    unread = e.what();
  }
  if (!info.name.empty())
    return verdict(check, OK, info.books_from.empty() ? info.name : "Books begin " + dmy(info.books_from));
  verdict(check, WARN, "", issue("COMPANY_UNREADABLE", {.params = {{"company", f.target}}, .detail = unread}),
          {show_tally_for_user()});
}

void pending(Findings& f, CheckRecord& check) {
  std::optional<std::string> company;
  if (!f.target.empty()) company = f.target;
  else if (!f.ctx.selected().empty()) company = f.ctx.selected();
  int waiting = static_cast<int>(f.ctx.pending_count(company));
  if (waiting == 0) return verdict(check, OK);
  auto found = issue("PENDING_IMPORT", {.params = {{"count", waiting}}});
  if (f.answered)
    return verdict(check, WARN, util::count_of(waiting, "voucher", "vouchers") + " to check", std::move(found),
                   {fix("settle_now", "Check them now", {{"company", company.value_or("")}})});
  verdict(check, WARN, util::count_of(waiting, "voucher", "vouchers") + " — checked as soon as TallyPrime answers", std::move(found));
}

// --- Connector ---

void records(Findings& f, CheckRecord& check) {
  std::string failure = f.ctx.store_error();
  if (failure.empty()) return verdict(check, OK, "Saving normally");
  verdict(check, WARN, "Saving failed", issue("STORE_NOT_SAVING", {.detail = failure}), {fix("retry_save", "Try saving again")});
}

void website(Findings& f, CheckRecord& check) {
  WebsiteAnswer answer = f.system.website(f.ctx.api_base());
  if (answer.reached) return verdict(check, OK);
  verdict(check, WARN, "", issue("NO_INTERNET", {.detail = answer.reason}));
}

// Only a web address is offered as the download: the window opens it as it is.
bool web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

void version(Findings& f, CheckRecord& check) {
  const std::string& running = f.ctx.version();
  std::string summary = "Version " + running;
  if (!app::version_older(running, f.ctx.latest_version())) return verdict(check, OK, summary);
  std::vector<FixRecord> fixes;
  if (web_address(f.ctx.download_url()))
    fixes.push_back(fix("open_link", "Download update", {{"url", f.ctx.download_url()}}));
  verdict(check, WARN, summary,
          issue("UPDATE_AVAILABLE", {.params = {{"latest", f.ctx.latest_version()}, {"version", running}}}),
          std::move(fixes));
}

// The checks in the order a person would look. "{port}" and "{site}" in a label are the
// connector's port and the service site's host.
struct CheckRow {
  std::string_view id;
  std::string_view group;
  std::string_view label;
  void (*run)(Findings&, CheckRecord&);
};
constexpr CheckRow CHECKS[] = {
    {"installed", "TallyPrime", "TallyPrime is installed", installed},
    {"running", "TallyPrime", "TallyPrime is open", running},
    {"control", "TallyPrime", "The connector can control TallyPrime", control},
    {"responsive", "TallyPrime", "TallyPrime's window responds", responsive},
    {"message", "TallyPrime", "No message is waiting in TallyPrime", message},
    {"setting", "Connection", "TallyPrime's connection is switched on", setting},
    {"port_free", "Connection", "Port {port} is free for TallyPrime", port_free},
    {"listening", "Connection", "TallyPrime is accepting connections", listening},
    {"answers", "Connection", "TallyPrime answers requests", answers},
    {"addons", "Connection", "Add-ons (TDL) TallyPrime loads are present", addons},
    {"company_open", "Company", "A company is open in TallyPrime", company_open},
    {"company_selected", "Company", "The connector's company is open", company_selected},
    {"company_readable", "Company", "The company's details can be read", company_readable},
    {"pending", "Company", "No interrupted send is waiting", pending},
    {"records", "Connector", "The connector can save its records", records},
    {"website", "Connector", "{site} can be reached", website},
    {"version", "Connector", "The connector is up to date", version},
};

std::string label_of(std::string_view label, int port) {
  std::string out(label);
  if (auto at = out.find("{port}"); at != std::string::npos) out.replace(at, 6, std::to_string(port));
  if (auto at = out.find("{site}"); at != std::string::npos) out.replace(at, 6, diagnosis::host_of(app::SITE_URL()));
  return out;
}

std::optional<TallyIni> read_settings(System& system, const std::optional<InstallRecord>& install) {
  if (!install || install->ini.empty()) return std::nullopt;
  try {
    return system.read_ini(install->ini);
  } catch (const std::filesystem::filesystem_error&) {
    return std::nullopt;  // unreadable counts as absent
  }
}

// Remembers a newly found tally.exe; one found only by searching waits until the user
// confirms it (locate_tally or a start they agreed to).
void remember_install(const std::optional<InstallRecord>& install, Context& ctx) {
  if (!install || install->exe.empty() || install->needs_confirmation()) return;
  if (!same_path(install->exe, ctx.remembered_exe())) ctx.remember_exe(install->exe);
}

}  // namespace

CheckReport run_checks(System& system, Context& ctx) {
  Findings f{system, ctx};
  f.port = ctx.port();
  f.snap = system.probe(f.port);
  f.running = f.snap.running == true;
  f.install = chosen_install(system, ctx);
  remember_install(f.install, ctx);
  f.close_note = f.running ? std::string(CLOSE_NOTE) : "";
  f.ini = read_settings(system, f.install);
  f.listening = contains(f.snap.listening_ports, f.port);
  f.blocked_above = !f.running || f.snap.hung == true || !f.snap.dialogs.empty();

  CheckReport report;
  for (const auto& entry : CHECKS) {
    CheckRecord check;
    check.id = entry.id;
    check.group = entry.group;
    check.label = label_of(entry.label, f.port);
    entry.run(f, check);
    report.problems += check.status == FAIL ? 1 : 0;
    report.warnings += check.status == WARN ? 1 : 0;
    report.checks.push_back(std::move(check));
  }
  report.ready = f.answered && !f.target.empty() && report.problems == 0;
  if (f.install) {
    report.tally.exe = f.install->exe;
    report.tally.ini = f.install->ini;
    report.tally.version = f.install->version;
  }
  report.tally.port = f.port;
  report.tally.company = f.target;
  report.backups = system.backups();
  if (report.backups.size() > 5) report.backups.resize(5);
  return report;
}

}  // namespace ov::repair
