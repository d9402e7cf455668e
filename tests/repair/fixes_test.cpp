// The fixes against a made-up computer (the System fake, on a virtual clock), with the
// gateway simulator answering for TallyPrime where a fix asks it something.
#include "repair/fixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "repair/checks.h"
#include "repair/fake_system.h"
#include "repair/troubleshoot_world.h"
#include "repair/win_path.h"

namespace ov::repair::testing {
namespace {

const std::string& DIR = FAKE_TALLY_DIR;
const std::string& EXE = FAKE_TALLY_EXE;
const std::string& INI = FAKE_TALLY_INI;
// In Client mode a TallyPrime started from this file gets no port and never listens. The comment
// and the extra key are there to show that an edit leaves other lines alone.
const std::string CLIENT_INI = "[Tally]\r\nClient Server=Client\r\n; keep this comment\r\nUser TDL=Yes\r\n";
// What enable_gateway aims for already, and a file from which a reopened TallyPrime does listen on
// 9000.
const std::string GOOD_INI = "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\n";

// Compared as a whole, so any change of wording in the fix has to be made here too.
const std::string STILL_OPEN =
    "TallyPrime is still open, so nothing was changed. If it is asking whether to quit or save, answer it in "
    "TallyPrime — or close it yourself with Ctrl+Q. Then click Continue.";
const std::string BACKUP_GONE = "That backup no longer exists.";

// The fake with its System calls in order, including who was running at each write of
// tally.ini; `on_read_ini` runs after each read (another program or the user acting then).
class ObservedSystem : public FakeSystem {
 public:
  // Stays set, so it runs after every read; a hook meant to act once has to check the state
  // itself.
  std::function<void()> on_read_ini;
  std::function<void()> after_exit;  // runs once TallyPrime has gone after a close or an end

  // The hook runs before the result goes back to the fix, so it acts in the gap between
  // TallyPrime's exit and the fix's next step.
  bool wait_exit(const std::vector<std::uint32_t>& pids, double timeout) override {
    bool gone = FakeSystem::wait_exit(pids, timeout);
    if (gone && after_exit) after_exit();
    return gone;
  }

  TallyIni read_ini(const std::string& path) override {
    // Parsed before the hook runs, so a hook that changes the file leaves the fix holding the
    // older bytes.
    TallyIni ini = FakeSystem::read_ini(path);
    if (on_read_ini) on_read_ini();
    return ini;
  }
  IniWriteResult write_ini(const TallyIni& ini, std::string_view reason) override {
    // Logged before the base call, so the entry appears even when the write throws. A count of 0
    // proves that TallyPrime had gone by then.
    calls.push_back("running at write: " + std::to_string(tally_pids().size()));
    return FakeSystem::write_ini(ini, reason);
  }
  IniWriteResult restore_ini(std::string_view backup_id, const std::string& dest) override {
    calls.push_back("running at write: " + std::to_string(tally_pids().size()));
    return FakeSystem::restore_ini(backup_id, dest);
  }
  int end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe) override {
    // Kept so that a test can check which installation the fix limited the ending to.
    ended_exe = std::string(expected_exe);
    return FakeSystem::end(pids, expected_exe);
  }
  std::string ended_exe;

  // The calls that act on TallyPrime or its settings, in order ("read_ini" and "website" left out).
  std::vector<std::string> actions() const {
    // The "running at write" entries pass the filter, which puts them in their place among the
    // real actions.
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (!c.starts_with("read_ini") && !c.starts_with("website")) out.push_back(c);
    return out;
  }
};

// One computer and one connector: TallyPrime installed with tally.ini, not open; the
// connector on port 9000 whose settings the fixes change.
struct World : TroubleshootWorld<ObservedSystem> {
  // The context's callbacks append to these records in place of changing a real connector, so a
  // test sees both the values and how often each was called.
  std::vector<int> ports_set;
  std::vector<std::string> companies_set;
  std::vector<std::string> remembered;
  int reloads = 0;
  std::vector<std::optional<std::string>> settled_for;
  // What the settle callback returns; left empty, it means there was nothing to check.
  std::vector<diagnosis::Issue> settle_answer;
  // The reason retry_save gives; empty means that saving worked.
  std::string save_failure;

  World() : TroubleshootWorld(CLIENT_INI) {}

  // A TallyPrime that runs already and listens on 9000 (whatever tally.ini says).
  std::uint32_t open_tally(FakeTally tally = {}, double age = 120) {
    // A fixed port keeps launch from reading tally.ini, which in CLIENT_INI would give none. The
    // TallyPrime a fix reopens comes from next_start without a port, so that one follows the
    // edited file.
    if (!tally.port) tally.port = 9000;
    return sys.add_tally(std::move(tally), age);
  }

  Context context() {
    // The callbacks hold a pointer to this World, so the context must not outlive it; fix builds
    // one for each call.
    return Context({.port = port,
                    .selected = selected,
                    .client_factory = gateway_clients(),
                    .set_port = [this](int p) { ports_set.push_back(p); },
                    .set_company = [this](const std::string& name) { companies_set.push_back(name); },
                    .remember_exe = [this](const std::string& path) { remembered.push_back(path); },
                    .settle =
                        [this](const std::optional<std::string>& company) {
                          settled_for.push_back(company);
                          return settle_answer;
                        },
                    .reload_lists = [this] { ++reloads; },
                    .retry_save = [this] { return save_failure; }});
  }

  FixResult fix(std::string_view id, const Json& params = Json::object()) {
    Context ctx = context();
    FixResult r = apply_fix(sys, ctx, id, params);
    // Carries a changed port into the next call, which would otherwise build its context from the
    // old one.
    port = ctx.port();
    return r;
  }
};

// --- closing and reopening TallyPrime around tally.ini --------------------------------------

TEST(TallyIniFixes, CloseExitWriteStartInThatOrderWithABackupOfTheOldBytes) {
  World w;
  w.open_tally();
  FixResult r = w.fix("enable_gateway", {{"port", 9000}});
  EXPECT_TRUE(r.ok) << r.message;
  // The order matters: the close comes first, nobody runs at the write, and the start comes last
  // so that the new process reads the changed file.
  EXPECT_EQ(w.sys.actions(), (std::vector<std::string>{"ask_to_close 1", "running at write: 0",
                                                      "write_ini turn the connection on (port 9000)", "start " + EXE}));
  EXPECT_EQ(r.message,
            "Changed TallyPrime's settings: TallyPrime is acting as → Both; port → 9000. A backup was kept. TallyPrime "
            "is open again.");
  EXPECT_EQ(r.changed, (std::vector<std::string>{"TallyPrime is acting as → Both", "port → 9000"}));
  ASSERT_EQ(w.sys.backup_store.size(), 1u);
  EXPECT_EQ(r.backup, w.sys.backup_store[0].id);
  EXPECT_EQ(w.sys.backup_store[0].bytes, CLIENT_INI);
  // The new ServerPort line goes in right after the mode, and the comment and the other key keep
  // their place.
  EXPECT_EQ(w.sys.file(INI),
            "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\n; keep this comment\r\nUser TDL=Yes\r\n");
  EXPECT_EQ(w.sys.tally_pids().size(), 1u) << "one TallyPrime again";
  EXPECT_TRUE(w.ports_set.empty()) << "the connector's own port stays";
}

TEST(TallyIniFixes, ATallyThatWillNotCloseLeavesTheFileAloneAndAsksTheUser) {
  World w;
  // The request is delivered but no exit is ever scheduled, so each fix waits until its time runs
  // out.
  w.open_tally({.closes_when_asked = false});
  for (const char* id : {"enable_gateway", "remove_missing_tdl", "move_tally_port", "undo_ini"}) {
    // All four fixes share one World, so the log is emptied to judge each by its own calls.
    w.sys.calls.clear();
    // One record serves all the ids. The backup named here isn't in the store, yet undo_ini still
    // reports the open TallyPrime, so the close comes before the backup is looked up.
    FixResult r = w.fix(id, {{"port", 9001}, {"backup", "20261221-100000-000-tally.ini"}});
    EXPECT_FALSE(r.ok) << id;
    EXPECT_TRUE(r.needs_user) << id;
    EXPECT_EQ(r.message, STILL_OPEN) << id;
    EXPECT_EQ(w.sys.actions(), std::vector<std::string>{"ask_to_close 1"}) << id << ": nothing written, ended or started";
  }
  EXPECT_EQ(w.sys.file(INI), CLIENT_INI);
  EXPECT_TRUE(w.sys.backup_store.empty());
  EXPECT_TRUE(w.ports_set.empty());
}

// TallyPrime writes tally.ini back when it exits: a change made while it runs again is lost
// while the fix would say "Changed".
TEST(TallyIniFixes, ATallyOpenedAgainBeforeTheWriteGetsNothingWrittenAndNoSecondCopy) {
  World w;
  w.open_tally();
  // Acts only on a read made while nothing runs, which is the one between the exit and the write.
  // Reads made while TallyPrime is still open change nothing.
  w.sys.on_read_ini = [&] {
    if (w.sys.tally_pids().empty()) w.sys.add_tally({.port = 9000}, 1);
  };
  FixResult r = w.fix("enable_gateway");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.needs_user);
  EXPECT_EQ(r.message,
            "TallyPrime was opened again before its settings could be changed, so nothing was changed. Close TallyPrime "
            "yourself with Ctrl+Q, then click Continue.");
  EXPECT_EQ(w.sys.file(INI), CLIENT_INI);
  EXPECT_TRUE(w.sys.backup_store.empty());
  EXPECT_EQ(w.sys.actions(), std::vector<std::string>{"ask_to_close 1"}) << "no write, no second TallyPrime";

  World undo;
  undo.sys.backup_store.push_back({"20261221-090000-000-tally.ini", INI, "r", GOOD_INI});
  undo.open_tally();
  // Here the second TallyPrime appears as soon as the first has gone, so it is there before the
  // restore begins.
  undo.sys.after_exit = [&] { undo.sys.add_tally({.port = 9000}, 0); };
  FixResult back = undo.fix("undo_ini", {{"backup", "20261221-090000-000-tally.ini"}});
  EXPECT_TRUE(back.needs_user);
  // The backup holds GOOD_INI, so finding CLIENT_INI shows that nothing was restored.
  EXPECT_EQ(undo.sys.file(INI), CLIENT_INI);
  EXPECT_EQ(undo.sys.actions(), std::vector<std::string>{"ask_to_close 1"});
}

TEST(TallyIniFixes, WithTallyClosedTheFileIsEditedAndTallyIsNotStarted) {
  World w;
  FixResult r = w.fix("enable_gateway");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Changed TallyPrime's settings: TallyPrime is acting as → Both; port → 9000. A backup was kept.");
  // Neither a close request nor a start: a TallyPrime that wasn't open before the fix isn't opened
  // by it.
  EXPECT_EQ(w.sys.actions(), (std::vector<std::string>{"running at write: 0", "write_ini turn the connection on (port 9000)"}));
}

TEST(TallyIniFixes, SettingsThatAlreadyHoldTheChangeTakeNoBackupButTallyIsStillReopened) {
  World w;
  w.sys.add_file(INI, GOOD_INI);
  w.open_tally();
  FixResult r = w.fix("enable_gateway", {{"port", 9000}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "TallyPrime's settings already had this. TallyPrime is open again.");
  EXPECT_EQ(r.changed, std::vector<std::string>{});
  EXPECT_FALSE(r.backup);
  // No "running at write" entry, so write_ini wasn't called at all, rather than called with the
  // same bytes.
  EXPECT_EQ(w.sys.actions(), (std::vector<std::string>{"ask_to_close 1", "start " + EXE}));
  EXPECT_TRUE(w.sys.backup_store.empty());
}

TEST(TallyIniFixes, MovingThePortMovesTheConnectorAndWaitsForTheNewPort) {
  World w;
  w.sys.add_file(INI, GOOD_INI);
  // Long enough that the fix has to wait for the port, and the final message depends on which port
  // it watches.
  w.sys.next_start.listen_after = 20;
  w.open_tally();
  // The port is given as text here and as a number elsewhere; both have to work.
  FixResult r = w.fix("move_tally_port", {{"port", "9001"}});
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(w.sys.file(INI), "[Tally]\r\nClient Server=Both\r\nServerPort=9001\r\n");
  // The connector has to follow, or it would go on looking for TallyPrime on 9000.
  EXPECT_EQ(w.ports_set, std::vector<int>{9001});
  EXPECT_EQ(r.message,
            "Changed TallyPrime's settings: port → 9001. A backup was kept. The connector uses port 9001 now too. "
            "TallyPrime is open again.")
      << "the wait looked at 9001, where the reopened TallyPrime listens";
}

TEST(TallyIniFixes, PortsOutsideTheirRangeAreRefusedBeforeAnythingHappens) {
  struct Case {
    const char* fix;
    // Json rather than int, so that text and null can be tried as well as numbers.
    Json port;
    bool usable;
  };
  // Moving TallyPrime's port accepts 1024 and 65535 and refuses the numbers just outside, 1023 and
  // 65536. The connector's own port may be as low as 1, and spaces around the digits are ignored.
  const Case cases[] = {
      {"move_tally_port", 1023, false}, {"move_tally_port", 1024, true}, {"move_tally_port", "65535", true},
      {"move_tally_port", 65536, false}, {"use_port", 0, false},         {"use_port", 70000, false},
      {"use_port", "nine", false},      {"use_port", nullptr, false},   {"use_port", " 1 ", true},
  };
  for (const auto& c : cases) {
    // A new World for each case, so a port accepted earlier can't show up in ports_set later.
    World w;
    FixResult r = w.fix(c.fix, {{"port", c.port}});
    EXPECT_EQ(r.ok, c.usable) << c.fix << " " << c.port.dump() << ": " << r.message;
    if (!c.usable) {
      EXPECT_EQ(r.message, "That isn't a usable port number.");
      EXPECT_TRUE(w.ports_set.empty());
      // A refused port must not cost the user an open TallyPrime, so the check comes before any
      // close.
      EXPECT_TRUE(w.sys.actions().empty());
    }
  }
}

TEST(TallyIniFixes, UsePortOnlyChangesTheConnector) {
  World w;
  w.open_tally();
  FixResult r = w.fix("use_port", {{"port", 9001}});
  EXPECT_EQ(r.message, "The connector now connects to TallyPrime on port 9001.");
  EXPECT_EQ(w.ports_set, std::vector<int>{9001});
  // The running TallyPrime is neither closed nor rewritten; only the connector's setting moves.
  EXPECT_TRUE(w.sys.actions().empty());
}

TEST(TallyIniFixes, WithoutTallyIniTheFixesSayItMustBeDoneInTally) {
  World w;
  // The map is keyed by path_key, so erasing by the plain path could miss the entry.
  w.sys.files.erase(path_key(INI));
  w.open_tally();
  for (const char* id : {"enable_gateway", "move_tally_port", "remove_missing_tdl", "undo_ini"}) {
    FixResult r = w.fix(id, {{"port", 9001}});
    EXPECT_EQ(r.message,
              "TallyPrime's settings file (tally.ini) wasn't found, so this has to be done in TallyPrime — follow the "
              "steps shown.")
        << id;
    // Not even a close request: the file is looked for first, so TallyPrime isn't closed for a
    // change that can't be made.
    EXPECT_TRUE(w.sys.actions().empty()) << id;
  }
}

TEST(TallyIniFixes, AWriteWindowsRefusesIsExplainedAndTallyComesBack) {
  World w;
  w.open_tally();
  // Together these two make store_bytes throw permission_denied, as when the user declines the
  // prompt.
  w.sys.write_needs_admin = true;
  w.sys.admin_consents = false;
  FixResult r = w.fix("enable_gateway");
  EXPECT_FALSE(r.ok);
  // The write failed after TallyPrime was closed, so the fix still reopens it. It reads the
  // unchanged Client mode and gets no port, which is why the text says "opening again" and not
  // "open again".
  EXPECT_EQ(r.message,
            "Windows didn't allow changing TallyPrime's settings file. Follow the steps shown under “fix it yourself”, "
            "or allow the change when Windows asks. TallyPrime is opening again — give it a moment.")
      << "reopened with its connection still off, it can't listen";
  EXPECT_EQ(w.sys.file(INI), CLIENT_INI);
}

TEST(TallyIniFixes, RemovesOnlyTheAddOnsWhoseFileIsMissing) {
  World w;
  // Three ways of naming an add-on: a quoted full path, a bare file name, and an unquoted full
  // path with a space in it.
  w.sys.add_file(INI, "[Tally]\r\nClient Server=Both\r\nTDL=\"C:\\Addons\\gone.tcp\"\r\nTDL=kept.tcp\r\nTDL=C:\\Addons\\also gone.tcp\r\n");
  // The bare name is resolved against TallyPrime's own folder, so this file is what keeps that
  // line.
  w.sys.add_file(DIR + "\\kept.tcp", "x");
  // Makes folder_exists true for C:\Addons, so the two add-ons are missing from a folder that can
  // be seen.
  w.sys.add_file("C:\\Addons\\other.tcp", "x");  // the folder is there
  FixResult r = w.fix("remove_missing_tdl");
  EXPECT_TRUE(r.ok) << r.message;
  // The messages name the file alone, without quotes or folder, in the order of the lines.
  EXPECT_EQ(r.changed, (std::vector<std::string>{"removed gone.tcp", "removed also gone.tcp"}));
  EXPECT_EQ(w.sys.file(INI), "[Tally]\r\nClient Server=Both\r\nTDL=kept.tcp\r\n");
  EXPECT_EQ(w.sys.backup_store.at(0).reason, "remove missing add-ons");
}

// --- undo ---------------------------------------------------------------------------------

TEST(UndoIni, PutsTheBackedUpBytesBackAndCanItselfBeUndone) {
  World w;
  w.open_tally();
  FixResult changed = w.fix("enable_gateway");
  ASSERT_TRUE(changed.backup);
  // Kept to compare with after the second undo.
  const std::string after_change = w.sys.file(INI);
  w.sys.calls.clear();
  FixResult undone = w.fix("undo_ini", {{"backup", *changed.backup}});
  EXPECT_TRUE(undone.ok);
  EXPECT_EQ(undone.message,
            "TallyPrime's settings were put back as they were before that change. TallyPrime is opening again — give "
            "it a moment.")
      << "the old settings keep the connection off";
  EXPECT_EQ(w.sys.file(INI), CLIENT_INI) << "byte for byte";
  EXPECT_EQ(w.sys.actions(), (std::vector<std::string>{"ask_to_close 1", "running at write: 0",
                                                      "restore_ini " + *changed.backup, "start " + EXE}));
  ASSERT_TRUE(undone.backup);
  // The undo backs up the file it replaces, and needs an id of its own so that both states can
  // still be reached.
  EXPECT_NE(*undone.backup, *changed.backup);
  // Restores the bytes saved just before the first undo, which brings the changed settings back.
  EXPECT_EQ(w.fix("undo_ini", {{"backup", *undone.backup}}).ok, true);
  EXPECT_EQ(w.sys.file(INI), after_change) << "the undo undone";
}

// A missing backup and a missing settings file are different troubles with different cures.
TEST(UndoIni, AMissingBackupAndAMissingTallyIniSayWhichIsMissing) {
  World gone_backup;
  gone_backup.open_tally();
  // TallyPrime has been closed by the time the backup turns out to be missing, so the fix has to
  // reopen it before reporting.
  FixResult r = gone_backup.fix("undo_ini", {{"backup", "20200101-000000-000-tally.ini"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, BACKUP_GONE + " TallyPrime is opening again — give it a moment.");

  // tally.ini goes away after the installation was found with it (deleted by the user or a
  // clean-up tool, or on a network folder that went offline).
  for (const char* id : {"undo_ini", "enable_gateway"}) {
    World gone_ini;
    // The backup exists in this World, so the missing settings file is the only thing that can
    // stop the undo.
    gone_ini.sys.backup_store.push_back({"20261221-090000-000-tally.ini", INI, "r", GOOD_INI});
    gone_ini.open_tally();
    // Removes the file after the close and before it is read or replaced, when the installation
    // has already been found.
    gone_ini.sys.after_exit = [&] { gone_ini.sys.files.erase(path_key(INI)); };
    FixResult missing = gone_ini.fix(id, {{"backup", "20261221-090000-000-tally.ini"}});
    EXPECT_FALSE(missing.ok) << id;
    // Without a tally.ini the reopened process takes port 9000 and listens, so the text says "open
    // again".
    EXPECT_EQ(missing.message,
              "TallyPrime's settings file (tally.ini) is no longer at " + INI +
                  ", so nothing was changed. Run the checks again. TallyPrime is open again.")
        << id;
  }
}

// --- starting, showing, waiting for and ending TallyPrime --------------------------------------

const diagnosis::DialogRecord CRASH{"TallyPrime", "Internal Error: Memory Access Violation"};
const diagnosis::DialogRecord QUESTION{"Quit?", "Do you want to quit?"};
// Added only where TallyPrime was really ended; the tests for a recovered one expect no such
// advice.
const std::string REPAIR = " If it offers to repair the company data, choose Repair.";

TEST(TallyFixes, StartShowAndRestart) {
  struct Case {
    const char* fix;
    bool open;
    const char* message;
    std::vector<std::string> actions;
  };
  // With nothing open, restarting and ending come down to a plain start, with the same message and
  // the same single action.
  const Case cases[] = {
      {"start_tally", true, "TallyPrime is already open.", {}},
      {"start_tally", false, "TallyPrime is open and accepting connections. If it asks for a company, open yours.",
       {"start " + EXE}},
      {"restart_tally", false, "TallyPrime is open and accepting connections. If it asks for a company, open yours.",
       {"start " + EXE}},
      {"end_tally", false, "TallyPrime is open and accepting connections. If it asks for a company, open yours.",
       {"start " + EXE}},
      {"restart_tally", true, "TallyPrime was closed. TallyPrime is open again.", {"ask_to_close 1", "start " + EXE}},
      {"show_tally", true,
       "TallyPrime is in front now. Close any message on its screen, press Esc until you reach Gateway of Tally, and "
       "make sure your company is open. Then run the checks again.",
       {"show 1"}},
      {"show_tally", false, "TallyPrime isn't open.", {}},
  };
  for (const auto& c : cases) {
    World w;
    // The default file is in Client mode, from which a started TallyPrime would never accept
    // connections.
    w.sys.add_file(INI, GOOD_INI);
    if (c.open) w.open_tally();
    FixResult r = w.fix(c.fix);
    EXPECT_EQ(r.message, c.message) << c.fix << " open " << c.open;
    EXPECT_EQ(w.sys.actions(), c.actions) << c.fix << " open " << c.open;
  }
}

TEST(TallyFixes, StartFailuresSayWhy) {
  World slow;
  slow.sys.add_file(INI, GOOD_INI);
  // Longer than the fix waits for the port, so it reports a start in progress and not a failure.
  slow.sys.next_start.listen_after = 50;
  EXPECT_EQ(slow.fix("start_tally").message,
            "TallyPrime is starting. Open your company in it — a large company can take a minute.");

  World refused;
  // The reason is passed on to the user word for word.
  refused.sys.start_refusal = "Windows couldn't start TallyPrime (error 5).";
  FixResult r = refused.fix("start_tally");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Windows couldn't start TallyPrime (error 5).");

  World nowhere;
  // Takes away the program as well as tally.ini, so no installation can be found.
  nowhere.sys.files.clear();
  EXPECT_EQ(nowhere.fix("start_tally").message, "TallyPrime wasn't found on this computer.");

  World elsewhere;  // running from a folder the connector can't see
  elsewhere.sys.files.clear();
  // This program runs but has no entry in the fake's files. Closing it would leave the user
  // without TallyPrime, so the actions must stay empty.
  elsewhere.open_tally({.exe = "D:\\Hidden\\tally.exe"});
  EXPECT_EQ(elsewhere.fix("restart_tally").message,
            "TallyPrime's program file wasn't found, so it can't be reopened automatically.");
  EXPECT_TRUE(elsewhere.sys.actions().empty());

  World reopen_refused;
  reopen_refused.sys.add_file(INI, GOOD_INI);
  reopen_refused.open_tally();
  // Set after opening: the close works and only the new start fails, so the message has to tell
  // both.
  reopen_refused.sys.start_refusal = "Windows couldn't start TallyPrime (error 2).";
  EXPECT_EQ(reopen_refused.fix("restart_tally").message,
            "TallyPrime was closed. Please open TallyPrime again yourself — Windows couldn't start TallyPrime (error 2).");
}

TEST(TallyFixes, WaitReadyWaitsAtMostTwoMinutesThenAsksTheGateway) {
  World never;
  // A negative delay means it never listens, so only the time limit can end the wait.
  never.open_tally({.listen_after = -1});
  double t0 = never.sys.now();
  // Asks for 500 seconds and gets the limit of 120; the checks below allow less than two seconds
  // beyond that.
  FixResult r = never.fix("wait_ready", {{"seconds", 500}});
  EXPECT_EQ(r.message, "TallyPrime still isn't ready after 120 seconds.");
  EXPECT_GE(never.sys.now() - t0, 120);
  EXPECT_LT(never.sys.now() - t0, 122);

  World ready;
  // Started at 880 and listening from 1030, which is 30 seconds after the clock's 1000 and within
  // the default wait.
  ready.open_tally({.listen_after = 150}, 120);  // listens 30 s from now
  EXPECT_EQ(ready.fix("wait_ready").message, "TallyPrime is ready.") << "60 s by default, and the simulator answers";

  World silent;
  silent.open_tally();
  // The fake still reports the port as open while the simulator no longer answers, which separates
  // listening from answering.
  silent.gateway.stop();
  EXPECT_EQ(silent.fix("wait_ready", {{"seconds", "5"}}).message,
            "TallyPrime is listening but not answering yet — check its screen for a message.");

  World typo;
  // Text that isn't a number comes back as a failed result and not as an exception.
  FixResult bad = typo.fix("wait_ready", {{"seconds", "soon"}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.message, "It couldn't be finished: “soon” isn't a number of seconds");
}

// The user agreed to end a TallyPrime that was frozen or showed its crash message when the
// checks ran; one that has recovered since is left alone with whatever is being typed in it.
TEST(TallyFixes, EndTallyEndsOnlyWhatIsStillHungOrStillShowsTheCrash) {
  struct Case {
    const char* name;
    FakeTally tally;
    Json params;
    bool ended;
  };
  // A hung TallyPrime is ended without any dialog named. Otherwise the dialog named in the
  // parameters must still be there: the crash text under another title isn't enough.
  const Case cases[] = {
      {"still hung", {.hung = true}, Json::object(), true},
      {"still showing the crash", {.dialogs = {CRASH}}, {{"dialog", "TallyPrime"}}, true},
      {"the crash message under another title", {.dialogs = {{"Error", CRASH.text}}}, {{"dialog", "TallyPrime"}}, false},
      {"recovered", {}, Json::object(), false},
      {"only a question now", {.dialogs = {QUESTION}}, {{"dialog", "TallyPrime"}}, false},
  };
  for (const auto& c : cases) {
    World w;
    w.sys.add_file(INI, GOOD_INI);
    w.open_tally(c.tally);
    FixResult r = w.fix("end_tally", c.params);
    if (c.ended) {
      EXPECT_EQ(r.message, "TallyPrime was ended. TallyPrime is open again." + REPAIR) << c.name;
      // No close request comes first, since a frozen program would ignore it.
      EXPECT_EQ(w.sys.actions(), (std::vector<std::string>{"end 1", "start " + EXE})) << c.name;
      EXPECT_EQ(w.sys.ended_exe, EXE) << c.name << ": only the TallyPrime of that folder";
    } else {
      EXPECT_EQ(r.message, "TallyPrime is responding again, so it was not ended. Run the checks again.") << c.name;
      // Nothing is ended and nothing is started, so a recovered TallyPrime keeps running
      // untouched.
      EXPECT_TRUE(w.sys.actions().empty()) << c.name;
    }
  }
}

TEST(TallyFixes, EndTallyWithoutAnInstallOrWhenWindowsRefuses) {
  World unknown_folder;
  unknown_folder.sys.files.clear();
  // Hung and without a known installation: it can still be ended, but there is nothing to reopen,
  // so the message has no sentence about opening.
  unknown_folder.open_tally({.exe = "D:\\Hidden\\tally.exe", .hung = true});
  FixResult ended = unknown_folder.fix("end_tally");
  EXPECT_TRUE(ended.ok);
  EXPECT_EQ(ended.message, "TallyPrime was ended." + REPAIR);
  EXPECT_TRUE(unknown_folder.sys.tally_pids().empty());

  World refused;
  // The fake's end then returns 0, which the fix has to report and not take for success.
  refused.open_tally({.hung = true, .endable = false});
  FixResult r = refused.fix("end_tally");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Windows couldn't end TallyPrime. Press Ctrl+Shift+Esc, select TallyPrime and click End task.");
}

// --- the connector's own settings ---------------------------------------------------------------

TEST(ConnectorFixes, CompanyFolderListsAndSaving) {
  World w;
  EXPECT_EQ(w.fix("use_company", {{"company", "  Sharma & Sons Traders "}}).message,
            "The connector now sends to “Sharma & Sons Traders”.");
  // No company given is recorded as an empty name, which stands for whichever company is open.
  EXPECT_EQ(w.fix("use_company").message, "The connector now sends to whichever company is open in TallyPrime.");
  EXPECT_EQ(w.companies_set, (std::vector<std::string>{"Sharma & Sons Traders", ""}));

  // A pasted path to the program itself, quotes included, is accepted and cut down to its folder
  // in the message.
  EXPECT_EQ(w.fix("locate_tally", {{"folder", "\"" + EXE + "\""}}).message,
            "The connector will use TallyPrime from " + DIR + ".");
  EXPECT_EQ(w.fix("locate_tally", {{"folder", "  "}}).message, "There's no tally.exe in “(empty)”.");
  EXPECT_EQ(w.fix("locate_tally", {{"folder", "D:\\Elsewhere"}}).message, "There's no tally.exe in “D:\\Elsewhere”.");
  // The two failed attempts left no trace; only the folder that holds tally.exe was remembered, by
  // its full program path.
  EXPECT_EQ(w.remembered, std::vector<std::string>{EXE});

  EXPECT_EQ(w.fix("reload_lists").message, "Ledgers, voucher types and company details will be read fresh from TallyPrime.");
  EXPECT_EQ(w.reloads, 1);

  w.save_failure = "C:\\Users\\asha\\AppData\\Local\\OrdovanTallyConnector\\state.json — disk full";
  FixResult still = w.fix("retry_save");
  EXPECT_FALSE(still.ok);
  EXPECT_EQ(still.message, "Still can't save: " + w.save_failure + ". Follow the steps shown.");
  w.save_failure.clear();
  EXPECT_EQ(w.fix("retry_save").message, "Saved. The connector's records are up to date again.");
}

TEST(ConnectorFixes, SettleNowTellsWhatSettlingFound) {
  World w;
  // Used when the call names no company, as the first entry of settled_for shows below.
  w.selected = "Sharma & Sons Traders";
  EXPECT_EQ(w.fix("settle_now").message, "Nothing was waiting to be checked.");
  w.settle_answer = {diagnosis::issue("IMPORT_UNVERIFIED", {.params = {{"count", 3}}})};
  // A company in the parameters takes precedence over the selected one and is trimmed first.
  FixResult unverified = w.fix("settle_now", {{"company", " Other Co "}});
  // An answer that leaves records unverified counts as not done, while NOTHING_LANDED below is a
  // settled outcome and counts as ok.
  EXPECT_FALSE(unverified.ok);
  EXPECT_EQ(unverified.message, "TallyPrime couldn't be asked yet — they stay safe and will be checked again.");
  ASSERT_TRUE(unverified.issues);
  EXPECT_EQ(unverified.issues->at(0).code, "IMPORT_UNVERIFIED");
  EXPECT_EQ(w.settled_for,
            (std::vector<std::optional<std::string>>{"Sharma & Sons Traders", "Other Co"}));

  // With no selection and no parameter the callback receives nothing at all, not an empty name.
  w.selected.clear();
  w.settle_answer = {diagnosis::issue("NOTHING_LANDED", {.params = {{"count", 2}}})};
  FixResult settled = w.fix("settle_now");
  EXPECT_TRUE(settled.ok);
  EXPECT_EQ(settled.message, w.settle_answer[0].title + ". " + w.settle_answer[0].why);
  EXPECT_EQ(w.settled_for.back(), std::nullopt);
}

TEST(ApplyFix, UnknownIdsAndTheWindowsOwnLinkAreNotAvailable) {
  World w;
  for (const char* id : {"open_link", "", "format_disk"}) {
    FixResult r = w.fix(id);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "That fix isn't available.");
  }
  // Has to be raised or lowered together with the list of fixes.
  EXPECT_EQ(fix_ids().size(), 15u);
  // An array has no "port" key; it is treated like a missing port and must not throw.
  EXPECT_EQ(w.fix("use_port", Json::array({1, 2})).message, "That isn't a usable port number.") << "params not a record";
}

TEST(ApplyFix, ResultJsonKeepsItsKeyOrder) {
  FixResult r;
  r.message = "m";
  r.changed = std::vector<std::string>{"a"};
  r.backup = "b";
  r.needs_user = true;
  // An empty list that is set still appears in the JSON, unlike one that was never set.
  r.issues = std::vector<diagnosis::Issue>{};
  const Json j = r.to_json();
  std::vector<std::string> keys;
  // Walks the object in its own order, which comparing two objects alone might not check.
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "message", "changed", "backup", "needsUser", "issues"}));
  FixResult plain;
  plain.ok = true;
  plain.message = "x";
  // Fields left unset are dropped altogether, not written as null or false.
  EXPECT_EQ(plain.to_json(), (Json{{"ok", true}, {"message", "x"}}));
}

}  // namespace
}  // namespace ov::repair::testing
