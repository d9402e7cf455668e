#include "repair/fixes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "diagnosis/classify.h"
#include "repair/checks.h"
#include "repair/backups.h"
#include "repair/installs.h"
#include "repair/win_path.h"
#include "tally/tally_error.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::repair {
namespace {

using diagnosis::Issue;

// --- texts ---------------------------------------------------------------------------------

constexpr const char* STILL_OPEN =
    "TallyPrime is still open, so nothing was changed. If it is asking whether to quit or save, answer it in "
    "TallyPrime — or close it yourself with Ctrl+Q. Then click Continue.";
// TallyPrime writes tally.ini back when it exits, so a change made while it runs again is lost.
constexpr const char* OPENED_AGAIN =
    "TallyPrime was opened again before its settings could be changed, so nothing was changed. Close TallyPrime "
    "yourself with Ctrl+Q, then click Continue.";
// Given before TallyPrime is asked to close, so this refusal doesn't interrupt the user's work.
constexpr const char* NO_INI =
    "TallyPrime's settings file (tally.ini) wasn't found, so this has to be done in TallyPrime — follow the steps "
    "shown.";
constexpr const char* BACKUP_GONE = "That backup no longer exists.";
constexpr const char* PERMISSION =
    "Windows didn't allow changing TallyPrime's settings file. Follow the steps shown under “fix it yourself”, or "
    "allow the change when Windows asks.";
constexpr const char* BAD_PORT = "That isn't a usable port number.";
// Starts with a space because end_tally appends it to a finished message.
constexpr const char* REPAIR_NOTE = " If it offers to repair the company data, choose Repair.";

// The braces fill FixResult by position, so reordering its members means changing this helper and
// the next one too.
FixResult done(std::string message) { return {true, std::move(message), {}, {}, false, {}}; }
FixResult failed(std::string message) { return {false, std::move(message), {}, {}, false, {}}; }
// `ok` stays false, so a caller that tests only `ok`, such as move_tally_port, stops here as well.
FixResult needs_user(std::string message) {
  FixResult r = failed(std::move(message));
  r.needs_user = true;
  return r;
}

// --- reading parameters ---------------------------------------------------------------------

// A parameter as text: a string as it is, a number in decimal, anything else empty.
std::string text_param(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  // Only whole numbers count: 9000 becomes "9000", but 9000.5 and true give empty text.
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "";
}

// A parameter as a number of seconds: absent, null or empty text is nothing; a text that is
// not a number fails the fix.
std::optional<double> seconds_param(const Json& params, const char* name) {
  auto it = params.find(name);
  if (it == params.end() || it->is_null()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  // Other JSON kinds are turned into their JSON text, so true becomes "true" and is refused below
  // with that word in the message.
  std::string text(util::trim(it->is_string() ? it->get<std::string>() : it->dump()));
  if (text.empty()) return std::nullopt;
  try {
    size_t used = 0;
    double value = std::stod(text, &used);
    // std::stod stops at the first character it can't use, so "30s" yields 30 with only two of
    // three characters used and is refused. It also accepts "inf", which the finite test rules
    // out.
    if (used == text.size() && std::isfinite(value)) return value;
  } catch (const std::exception&) {
  }
  // Leaves the fix through `guarded` in apply_fix, which shows this text to the user.
  throw std::invalid_argument("“" + text + "” isn't a number of seconds");
}

// --- waiting for TallyPrime -----------------------------------------------------------------

// Whether TallyPrime listens on the connector's port and responds.
bool listening_now(System& system, int port) {
  diagnosis::ProbeSnapshot snap = system.probe(port, false);
  // A frozen program can still hold its port open, so this is tested before the port list. An
  // unknown hung state counts as not hung.
  if (snap.hung.value_or(false)) return false;
  return std::find(snap.listening_ports.begin(), snap.listening_ports.end(), port) != snap.listening_ports.end();
}

// Waits up to `timeout` seconds. The port is read afresh on every pass, so a fix that has
// just moved it waits for the new one.
bool wait_listening(System& system, Context& ctx, double timeout) {
  // Time comes from System, as does the sleep, so a fake System can run the wait without real
  // delay.
  const double deadline = system.now() + timeout;
  for (;;) {
    // Looking comes before the deadline test, so there is at least one probe even with a timeout
    // of 0, and one more after the last sleep.
    if (listening_now(system, ctx.port())) return true;
    if (system.now() >= deadline) return false;
    system.sleep(LISTEN_POLL_SECONDS);
  }
}

// Starts TallyPrime again and says so after the result's own words; `ok` stays as it was.
FixResult reopen(System& system, Context& ctx, const std::string& exe, FixResult result) {
  StartResult started = system.start(exe);
  // The change before this has already been made, so a failed start only adds a request to the
  // message.
  if (!started.started) {
    result.message += " Please open TallyPrime again yourself — " + started.reason;
    return result;
  }
  // Running out of time changes only the wording, as a slow start is not a failure.
  result.message += wait_listening(system, ctx, REOPEN_WAIT_SECONDS) ? " TallyPrime is open again."
                                                                      : " TallyPrime is opening again — give it a moment.";
  return result;
}

// --- failures ---------------------------------------------------------------------------------

bool is_missing_ini(const std::filesystem::filesystem_error& e) {
  // Tells a missing tally.ini from another missing file by the name in the exception. Only the
  // last path component counts and its case is ignored, so "C:\Tally\Tally.INI" matches; INI_NAME
  // itself has to be lower case for that.
  if (e.code() != std::errc::no_such_file_or_directory) return false;
  const std::string path = util::path_to_utf8(e.path1());
  return !path.empty() && util::to_lower_ascii(std::string(file_name_of(path))) == INI_NAME;
}

// The user's words for a failure that stopped a fix.
std::string explain(const std::exception& failure) {
  // The failures with words of their own are tried first, and the rest fall through to the
  // exception's own text below.
  if (dynamic_cast<const BackupNotFound*>(&failure)) return BACKUP_GONE;
  if (auto fs = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    if (fs->code() == std::errc::permission_denied || fs->code() == std::errc::operation_not_permitted)
      return PERMISSION;
    // A settings file gone since it was found is not a missing backup: saying so would send
    // the user looking for the wrong file.
    if (is_missing_ini(*fs))
      return "TallyPrime's settings file (tally.ini) is no longer at " + util::path_to_utf8(fs->path1()) +
             ", so nothing was changed. Run the checks again.";
  }
  std::string text = failure.what();
  // An exception may carry no text, and the message would then end after the colon. A TallyError
  // gives its kind instead.
  if (text.empty()) {
    if (auto tally = dynamic_cast<const tally::TallyError*>(&failure)) text = tally->kind();
    else if (dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) text = "file error";
    else text = "unexpected failure";
  }
  return "It couldn't be finished: " + text;
}

// Runs `fix`, turning whatever escapes it into a failed result.
FixResult guarded(const std::function<FixResult()>& fix) {
  // Used at two levels: with_tally_closed wraps only the change, so that TallyPrime is still
  // opened again after an exception, and apply_fix wraps the whole fix.
  try {
    return fix();
  } catch (const std::exception& e) {
    return failed(explain(e));
  } catch (...) {
    return failed("It couldn't be finished: unexpected failure");
  }
}

// --- the shared steps -------------------------------------------------------------------------

using Change = std::function<FixResult()>;
// Changes a loaded tally.ini and returns a note for each change it made.
using IniEdit = std::function<std::vector<std::string>(TallyIni& ini)>;

bool tally_running(System& system) { return !system.tally_pids().empty(); }

// Closes TallyPrime the way its close button does, runs `change`, and opens TallyPrime again
// when it had been open. A TallyPrime that will not close leaves everything as it was.
FixResult with_tally_closed(System& system, Context& ctx, const std::optional<InstallRecord>& install,
                            const Change& change) {
  // The list is taken once, so the wait below is for the same processes that were asked to close.
  const std::vector<std::uint32_t> pids = system.tally_pids();
  const bool was_open = !pids.empty();
  if (was_open) {
    system.ask_to_close(pids);
    // `change` hasn't run yet, so returning here leaves the settings untouched. The user can
    // answer TallyPrime's question and run the fix again.
    if (!system.wait_exit(pids, CLOSE_WAIT_SECONDS)) return needs_user(STILL_OPEN);
  }
  // The result is kept whether it succeeded or not, because a TallyPrime that was closed for the
  // fix should come back either way.
  FixResult result = guarded(change);
  // One that came back by itself is open already: a second copy would only confuse.
  if (was_open && install && !tally_running(system)) return reopen(system, ctx, install->exe, std::move(result));
  return result;
}

// Edits the install's tally.ini and saves it (System backs it up first) when the text changed.
FixResult edit_ini(System& system, const InstallRecord& install, const std::string& reason, const IniEdit& edit) {
  // Read inside the closed period, so the edit starts from what TallyPrime wrote on its way out.
  // Loading it earlier would put older settings back.
  TallyIni ini = system.read_ini(install.ini);
  std::vector<std::string> notes = edit(ini);
  // The file's text decides, not the notes, so nothing is written and no backup is made when the
  // edit had no effect.
  if (!ini.changed()) {
    FixResult r = done("TallyPrime's settings already had this.");
    // An empty list, unlike no list, still appears in the JSON as "changed": [].
    r.changed = std::vector<std::string>{};
    return r;
  }
  // Looked at once more just before writing: a TallyPrime that opened again meanwhile would
  // write its own settings back over the change when it exits.
  if (tally_running(system)) return needs_user(OPENED_AGAIN);
  IniWriteResult written = system.write_ini(ini, reason);
  std::string joined;
  // Two notes read, for example, "TallyPrime is acting as → Both; port → 9001".
  for (const auto& n : notes) joined += (joined.empty() ? "" : "; ") + n;
  FixResult r = done("Changed TallyPrime's settings: " + joined + ". A backup was kept.");
  r.changed = std::move(notes);
  r.backup = written.backup;
  return r;
}

// The failed result for an install without tally.ini, or nothing.
std::optional<FixResult> needs_ini(const std::optional<InstallRecord>& install) {
  // Callers run this before with_tally_closed and can use `install` freely once it returns
  // nothing.
  if (!install || install->ini.empty()) return failed(NO_INI);
  return std::nullopt;
}

// Switches TallyPrime's connection on, at `port`.
IniEdit gateway_edit(int port) {
  return [port](TallyIni& ini) {
    std::vector<std::string> notes;
    if (!gateway_on(ini)) {
      ini.set("Client Server", "Both");
      notes.push_back("TallyPrime is acting as → Both");
    }
    if (parse_int(ini.get("ServerPort").value_or("")) != port) {
      ini.set("ServerPort", std::to_string(port));
      notes.push_back(util::printf_text("port → %d", port));
    }
    return notes;
  };
}

// `lowest` depends on the use: TallyPrime is moved only to 1024 or above, while the connector may
// connect to a port from 1 up. 65535 is the highest TCP port.
bool usable_port(const std::optional<int>& port, int lowest) { return port && *port >= lowest && *port <= 65535; }

// --- the fixes --------------------------------------------------------------------------------

FixResult start_tally(System& system, Context& ctx, const Json&) {
  // Being open already counts as success, and no wait for the port follows.
  if (tally_running(system)) return done("TallyPrime is already open.");
  auto install = chosen_install(system, ctx);
  if (!install) return failed("TallyPrime wasn't found on this computer.");
  StartResult started = system.start(install->exe);
  if (!started.started) return failed(started.reason);
  // A start that is still under way when the wait ends is reported as success too, with different
  // words.
  if (wait_listening(system, ctx, START_WAIT_SECONDS))
    return done("TallyPrime is open and accepting connections. If it asks for a company, open yours.");
  return done("TallyPrime is starting. Open your company in it — a large company can take a minute.");
}

FixResult show_tally(System& system, Context&, const Json&) {
  const auto pids = system.tally_pids();
  if (pids.empty()) return failed("TallyPrime isn't open.");
  if (system.show(pids))
    return done(
        "TallyPrime is in front now. Close any message on its screen, press Esc until you reach Gateway of Tally, and "
        "make sure your company is open. Then run the checks again.");
  return failed("Windows didn't let the connector bring TallyPrime forward — click TallyPrime on the taskbar.");
}

FixResult wait_ready(System& system, Context& ctx, const Json& params) {
  double seconds = seconds_param(params, "seconds").value_or(0);
  if (seconds <= 0) seconds = READY_WAIT_DEFAULT_SECONDS;
  seconds = std::min(seconds, READY_WAIT_MAX_SECONDS);
  if (!wait_listening(system, ctx, seconds))
    return failed(util::printf_text("TallyPrime still isn't ready after %lld seconds.", static_cast<long long>(seconds)));
  try {
    ctx.client("").current_company_quick();
  } catch (const tally::TallyError&) {
    return failed("TallyPrime is listening but not answering yet — check its screen for a message.");
  }
  return done("TallyPrime is ready.");
}

FixResult restart_tally(System& system, Context& ctx, const Json& params) {
  // With nothing to close, this becomes a plain start, and the same parameters are handed on.
  if (!tally_running(system)) return start_tally(system, ctx, params);
  auto install = chosen_install(system, ctx);
  // Checked before closing, since TallyPrime could not be opened again without its path.
  if (!install) return failed("TallyPrime's program file wasn't found, so it can't be reopened automatically.");
  // The change itself does nothing; closing before it and opening after it are the whole fix.
  return with_tally_closed(system, ctx, install, [] { return done("TallyPrime was closed."); });
}

// Whether the snapshot still shows what ending TallyPrime is for: Windows reports it hung, or
// it shows the crash message (the one titled `dialog` when the check named it).
bool still_needs_ending(const diagnosis::ProbeSnapshot& snap, const std::string& dialog) {
  if (snap.hung.value_or(false)) return true;
  for (const auto& d : snap.dialogs) {
    // With a title given, other messages are passed over. With none, each message is considered.
    if (!dialog.empty() && d.title != dialog) continue;
    // Each message is classified alone, in a copy marked as not hung, so the answer comes from
    // that message and not from another one on the screen.
    diagnosis::ProbeSnapshot one = snap;
    one.hung = false;
    one.dialogs = {d};
    if (diagnosis::classify_unreachable(one).code == "TALLY_INTERNAL_ERROR") return true;
  }
  return false;
}

FixResult end_tally(System& system, Context& ctx, const Json& params) {
  if (!tally_running(system)) return start_tally(system, ctx, params);
  // The user agreed to end a TallyPrime that was frozen or had crashed a while ago. Ending one
  // that has recovered since would throw away whatever is being typed in it.
  diagnosis::ProbeSnapshot snap = system.probe(ctx.port(), true);
  if (!still_needs_ending(snap, text_param(params, "dialog")))
    return done("TallyPrime is responding again, so it was not ended. Run the checks again.");
  auto install = chosen_install(system, ctx);
  // Ends the processes that the snapshot just judged, and lists them afresh only if it named none.
  const auto pids = snap.pids.empty() ? system.tally_pids() : snap.pids;
  system.end(pids, install ? install->exe : "");
  if (!system.wait_exit(pids, END_WAIT_SECONDS))
    return failed("Windows couldn't end TallyPrime. Press Ctrl+Shift+Esc, select TallyPrime and click End task.");
  FixResult result = done("TallyPrime was ended.");
  // Without an installation, TallyPrime is ended but not reopened, and the result is still a
  // success.
  if (install) result = reopen(system, ctx, install->exe, std::move(result));
  result.message += REPAIR_NOTE;
  return result;
}

FixResult enable_gateway(System& system, Context& ctx, const Json& params) {
  auto install = chosen_install(system, ctx);
  if (auto refusal = needs_ini(install)) return *refusal;
  int port = parse_int(text_param(params, "port")).value_or(0);
  if (port == 0) port = ctx.port();
  return with_tally_closed(system, ctx, install, [&] {
    return edit_ini(system, *install, util::printf_text("turn the connection on (port %d)", port), gateway_edit(port));
  });
}

FixResult move_tally_port(System& system, Context& ctx, const Json& params) {
  auto install = chosen_install(system, ctx);
  if (auto refusal = needs_ini(install)) return *refusal;
  const auto port = parse_int(text_param(params, "port"));
  if (!usable_port(port, 1024)) return failed(BAD_PORT);
  return with_tally_closed(system, ctx, install, [&] {
    FixResult r = edit_ini(system, *install, util::printf_text("move to port %d", *port), gateway_edit(*port));
    if (!r.ok) return r;
    ctx.set_port(*port);
    r.message += util::printf_text(" The connector uses port %d now too.", *port);
    return r;
  });
}

FixResult use_port(System&, Context& ctx, const Json& params) {
  const auto port = parse_int(text_param(params, "port"));
  if (!usable_port(port, 1)) return failed(BAD_PORT);
  ctx.set_port(*port);
  return done(util::printf_text("The connector now connects to TallyPrime on port %d.", *port));
}

FixResult remove_missing_tdl(System& system, Context& ctx, const Json&) {
  auto install = chosen_install(system, ctx);
  if (auto refusal = needs_ini(install)) return *refusal;
  return with_tally_closed(system, ctx, install, [&] {
    return edit_ini(system, *install, "remove missing add-ons", [&](TallyIni& ini) {
      std::vector<std::string> notes;
      // The list is worked out from the settings just loaded, so an add-on whose file has come
      // back since the checks ran is kept.
      for (const std::string& entry : missing_addons(system, ini, install->dir))
        if (ini.remove("TDL", entry) > 0) notes.push_back("removed " + addon_name(entry));
      return notes;
    });
  });
}

FixResult use_company(System&, Context& ctx, const Json& params) {
  const std::string name(util::trim(text_param(params, "company")));
  ctx.set_company(name);
  if (name.empty()) return done("The connector now sends to whichever company is open in TallyPrime.");
  return done(util::printf_text("The connector now sends to “%s”.", name.c_str()));
}

FixResult settle_now(System&, Context& ctx, const Json& params) {
  std::optional<std::string> company(std::string(util::trim(text_param(params, "company"))));
  // The company given comes first, then the connector's selected one; if both are empty, nothing
  // is passed on.
  if (company->empty()) company = ctx.selected().empty() ? std::nullopt : std::optional<std::string>(ctx.selected());
  std::vector<Issue> issues = ctx.settle(company);
  if (issues.empty()) return done("Nothing was waiting to be checked.");
  // One unverified issue makes the whole result a failure, even if others were settled. The
  // message then gives only the general text, but the full list still goes along.
  const bool unverified = std::any_of(issues.begin(), issues.end(), [](const Issue& i) { return i.code == "IMPORT_UNVERIFIED"; });
  FixResult r;
  if (unverified) {
    r = failed("TallyPrime couldn't be asked yet — they stay safe and will be checked again.");
  } else {
    std::string message;
    for (const auto& i : issues) message += (message.empty() ? "" : " ") + i.title + ". " + i.why;
    r = done(message);
  }
  // Moved last, as the message above is built from the same list.
  r.issues = std::move(issues);
  return r;
}

FixResult reload_lists(System&, Context& ctx, const Json&) {
  ctx.reload_lists();
  return done("Ledgers, voucher types and company details will be read fresh from TallyPrime.");
}

FixResult retry_save(System&, Context& ctx, const Json&) {
  const std::string failure = ctx.retry_save();
  if (!failure.empty()) return failed(util::printf_text("Still can't save: %s. Follow the steps shown.", failure.c_str()));
  return done("Saved. The connector's records are up to date again.");
}

FixResult locate_tally(System& system, Context& ctx, const Json& params) {
  std::string folder(util::trim(text_param(params, "folder")));
  if (folder.size() >= 1 && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (ends_with_exe(folder)) folder = parent_of(folder);
  std::string exe = join_path(folder, TALLY_EXE);
  // A Wine prefix given in place of TallyPrime's folder: its usual folders are looked in.
  if (!folder.empty() && !system.exists(exe))
    for (const std::string& dir : common_folders_in_prefix(folder))
      if (system.exists(join_path(dir, TALLY_EXE))) {
        folder = dir;
        exe = join_path(dir, TALLY_EXE);
        break;
      }
  if (folder.empty() || !system.exists(exe))
    return failed(util::printf_text("There's no tally.exe in “%s”.", folder.empty() ? "(empty)" : folder.c_str()));
  ctx.remember_exe(exe);
  return done(util::printf_text("The connector will use TallyPrime from %s.", folder.c_str()));
}

FixResult undo_ini(System& system, Context& ctx, const Json& params) {
  auto install = chosen_install(system, ctx);
  if (auto refusal = needs_ini(install)) return *refusal;
  const std::string backup = text_param(params, "backup");
  return with_tally_closed(system, ctx, install, [&] {
    // The same last look as in edit_ini, which isn't used here because the whole file is replaced
    // instead of edited.
    if (tally_running(system)) return needs_user(OPENED_AGAIN);
    // If this throws, with_tally_closed turns it into a failed result and still opens TallyPrime
    // again.
    IniWriteResult written = system.restore_ini(backup, install->ini);
    FixResult r = done("TallyPrime's settings were put back as they were before that change.");
    r.backup = written.backup;
    return r;
  });
}

using FixFunction = FixResult (*)(System&, Context&, const Json&);

struct FixEntry {
  std::string_view id;
  FixFunction run;
};

// The fixes by id, in the order the checks' texts name them.
constexpr FixEntry FIXES[] = {
    {"start_tally", start_tally},
    {"show_tally", show_tally},
    {"wait_ready", wait_ready},
    {"restart_tally", restart_tally},
    {"end_tally", end_tally},
    {"enable_gateway", enable_gateway},
    {"move_tally_port", move_tally_port},
    {"use_port", use_port},
    {"remove_missing_tdl", remove_missing_tdl},
    {"use_company", use_company},
    {"settle_now", settle_now},
    {"reload_lists", reload_lists},
    {"retry_save", retry_save},
    {"locate_tally", locate_tally},
    {"undo_ini", undo_ini},
};

}  // namespace

Json FixResult::to_json() const {
  Json j{{"ok", ok}, {"message", message}};
  // Optional members appear only when set, so a reader must treat a missing key as "not given".
  if (changed) j["changed"] = *changed;
  if (backup) j["backup"] = *backup;
  if (needs_user) j["needsUser"] = true;
  if (issues) {
    Json list = Json::array();
    for (const auto& i : *issues) list.push_back(i.to_json());
    j["issues"] = std::move(list);
  }
  return j;
}

std::vector<std::string> fix_ids() {
  std::vector<std::string> ids;
  // Built from the table that apply_fix searches, so the two can't disagree about which fixes
  // exist.
  for (const auto& f : FIXES) ids.emplace_back(f.id);
  return ids;
}

FixResult apply_fix(System& system, Context& ctx, std::string_view fix_id, const Json& params) {
  const FixEntry* entry = nullptr;
  for (const auto& f : FIXES)
    if (f.id == fix_id) entry = &f;
  // An id outside the table is refused here; "open_link" is one, as the window handles it itself.
  if (!entry) return failed("That fix isn't available.");
  // Parameters that aren't an object, such as null, count as having none, so the fixes can look up
  // names without testing first.
  const Json& given = params.is_object() ? params : Json::object();
  // The last catch for failures outside a change, such as a bad number of seconds in wait_ready.
  return guarded([&] { return entry->run(system, ctx, given); });
}

}  // namespace ov::repair
