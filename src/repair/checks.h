#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagnose.h"
#include "repair/context.h"
#include "repair/installs.h"
#include "repair/system.h"
#include "repair/tally_ini.h"
#include "util/json.h"

namespace ov::repair {

// The troubleshooting checks: one fixed list, in the order a person would look, from "is
// TallyPrime installed" to "is the connector up to date". They only read (apart from
// remembering a newly found tally.exe) and reach the computer through System and the connector
// through Context, so a fake of either runs them anywhere.

// The state of a check.
inline constexpr std::string_view OK = "ok";
inline constexpr std::string_view FAIL = "fail";
inline constexpr std::string_view WARN = "warn";
inline constexpr std::string_view SKIP = "skip";

// A TallyPrime younger than this (seconds) that is not listening yet counts as still starting.
inline constexpr double STARTING_GRACE = 45;

// Confirmation texts of the fixes that close TallyPrime; the window shows them first.
inline constexpr std::string_view CLOSE_NOTE =
    "This closes TallyPrime and opens it again. Save anything you are typing in TallyPrime first — if TallyPrime "
    "asks whether to quit, choose Yes.";
inline constexpr std::string_view CRASHED_NOTE =
    "TallyPrime has already crashed and can't save anything more, so this closes the crash message and opens "
    "TallyPrime again. If it offers to repair the company data, choose Repair.";
inline constexpr std::string_view END_NOTE =
    "This ends TallyPrime without saving, like Task Manager's End task, then opens it again. Only do this if "
    "TallyPrime has been frozen for at least a minute.";

// A fix a check offers: what the window shows on its button and posts to the fix route.
struct FixRecord {
  std::string id;      // the fix to carry out; "open_link" the window opens itself
  std::string label;   // the button's text
  Json params = Json::object();
  std::string confirm; // shown before the fix runs; empty when none is needed
  // Further members in order: input {name, placeholder}, danger, after "user", choice.
  Json extra = Json::object();

  // id, label, params, confirm, then the extra members.
  Json to_json() const;
};

// One check's verdict.
struct CheckRecord {
  std::string id;
  std::string group;    // "TallyPrime", "Connection", "Company" or "Connector"
  std::string label;
  std::string status;   // OK, FAIL, WARN or SKIP
  std::string summary;  // one line of what was found, possibly empty
  std::optional<diagnosis::Issue> issue;
  std::vector<FixRecord> fixes;

  // id, group, label, status, summary, issue (null when none), fixes.
  Json to_json() const;
};

// The TallyPrime the checks looked at.
struct TallyRecord {
  std::string exe;      // of the chosen installation; empty when none was found
  std::string ini;
  std::string version;
  int port = 9000;      // the connector's port
  std::string company;  // the target company, possibly empty
  Json to_json() const; // exe, ini, version, port, company
};

// The result of run_checks.
struct CheckReport {
  std::vector<CheckRecord> checks;  // all seventeen, in the order they ran
  int problems = 0;                 // checks that failed
  int warnings = 0;                 // checks that warned
  bool ready = false;               // TallyPrime answered, a target company was settled, nothing failed
  TallyRecord tally;
  std::vector<BackupRecord> backups;  // the newest five of tally.ini

  // checks, problems, warnings, ready, tally, backups: the run route answers these after ok.
  Json to_json() const;
};

// Runs the seventeen checks. One probe with dialog text, at most three gateway requests and one
// request to the service site. Failures the checks expect become states; any other escapes.
CheckReport run_checks(System& system, Context& ctx);

// --- The small rules the checks and the fixes share ---

// The value's text, trimmed, read as a decimal integer; nothing when that fails.
std::optional<int> parse_int(std::string_view value);

// "", "N seconds" under 90, "N minutes" under 5,400, else "N.N hours".
std::string age_text(std::optional<double> seconds);

// "YYYYMMDD" as "DD-MM-YYYY"; anything else trimmed and unchanged.
std::string dmy(std::string_view text);

// Whether the connection is on in `ini`: its "Client Server" is Both or Server.
bool gateway_on(const TallyIni& ini);

// The TallyPrime port `ini` names: its ServerPort, 9000 when that is absent or 0.
int settings_port(const TallyIni& ini);

// The installations for the remembered path: the first running one, else the first; nothing
// when there is none.
std::optional<InstallRecord> chosen_install(System& system, const Context& ctx);

// The TDL entries of `ini` whose file is missing: resolved against the install folder, the
// file absent while its folder is there (a folder that can't be reached, such as a network
// share that is offline, says nothing about the file). An empty entry counts as missing.
std::vector<std::string> missing_addons(System& system, const TallyIni& ini, std::string_view tally_dir);

// The name the user knows an add-on by: the entry's last path component, unquoted (the entry
// itself when that is empty).
std::string addon_name(std::string_view entry);

}  // namespace ov::repair
