#include <gtest/gtest.h>

#include "diagnosis/classify.h"

namespace ov::diagnosis {
namespace {

// A snapshot of a TallyPrime that runs, is old enough, listens on 9000 and shows nothing.
Json running_snapshot() {
  return {{"platformKnown", true}, {"running", true},     {"pids", {100}},         {"ageSeconds", 600.0},
          {"hung", false},         {"mainTitle", "TallyPrime"}, {"dialogs", Json::array()},
          {"listeningPorts", {9000}}, {"portOpen", true}, {"expectedPort", 9000}};
}

Json with(Json snap, const Json& changes) {
  for (const auto& [k, v] : changes.items()) snap[k] = v;
  return snap;
}

Json dialog(const std::string& title, const std::string& text) { return {{"title", title}, {"text", text}}; }

struct Case {
  const char* what;
  Json snapshot;
  bool during_import;
  std::vector<std::uint32_t> pids_before;
  const char* code;
  std::string detail;
};

TEST(ClassifyUnreachable, OneIssueForEveryBranch) {
  const Json closed = {{"listeningPorts", Json::array()}, {"portOpen", false}};
  const Case cases[] = {
      {"off Windows", with(running_snapshot(), {{"platformKnown", false}}), true, {100}, "UNKNOWN",
       std::string(STATE_UNREADABLE)},
      {"off Windows, nothing listening", with(with(running_snapshot(), closed), {{"platformKnown", false}}), true, {100},
       "GATEWAY_OFF", ""},
      {"new process during a send", with(running_snapshot(), {{"pids", {200}}}), true, {100}, "TALLY_CRASHED", ""},
      {"same process during a send", running_snapshot(), true, {100, 300}, "TALLY_BLOCKED", ""},
      {"new process outside a send", with(running_snapshot(), {{"pids", {200}}}), false, {100}, "TALLY_BLOCKED", ""},
      {"gone during a send, no ids before", with(running_snapshot(), {{"running", false}, {"pids", Json::array()}}),
       true, {}, "TALLY_CRASHED", ""},
      {"not running", with(running_snapshot(), {{"running", false}, {"pids", Json::array()}}), false, {},
       "TALLY_NOT_RUNNING", ""},
      {"running null", with(running_snapshot(), {{"running", nullptr}}), false, {}, "TALLY_NOT_RUNNING", ""},
      {"internal error beats a later TDL dialog",
       with(running_snapshot(), {{"hung", true},
                                 {"dialogs", {dialog("Error", "  MEMORY ACCESS  Violation at 0x0 "),
                                              dialog("TDL", "Error in TDL")}}}),
       false, {}, "TALLY_INTERNAL_ERROR", "MEMORY ACCESS  Violation at 0x0"},
      {"software exception", with(running_snapshot(), {{"dialogs", {dialog("Tally", "Software Exception")}}}), false,
       {}, "TALLY_INTERNAL_ERROR", "Software Exception"},
      {"TDL error", with(running_snapshot(), {{"dialogs", {dialog("Error", "Error in TDL")}}}), false, {}, "TDL_ERROR",
       "Error in TDL"},
      {"plural TDLs only", with(running_snapshot(), {{"dialogs", {dialog("Error", "Check your TDLs")}}}), false, {},
       "TALLY_DIALOG", "Check your TDLs"},
      {"no text: named by its title", with(running_snapshot(), {{"dialogs", {dialog(" Internal Error TDL ", "")}}}),
       false, {}, "TALLY_DIALOG", "Internal Error TDL"},
      {"hung", with(running_snapshot(), {{"hung", true}}), false, {}, "TALLY_HUNG", ""},
      {"starting", with(with(running_snapshot(), closed), {{"ageSeconds", 44.9}}), false, {}, "TALLY_STARTING", ""},
      {"45 seconds is no longer starting", with(with(running_snapshot(), closed), {{"ageSeconds", 45}}), false, {},
       "GATEWAY_OFF", ""},
      {"other ports", with(running_snapshot(), {{"listeningPorts", {9005, 9001}}, {"portOpen", false}}), false, {},
       "PORT_MISMATCH", ""},
      {"gateway off", with(with(running_snapshot(), closed), {{"ageSeconds", nullptr}}), false, {}, "GATEWAY_OFF", ""},
      {"port taken by another program", with(running_snapshot(), {{"listeningPorts", Json::array()}}), false, {},
       "TALLY_BLOCKED", ""},
      {"listening but refused", with(running_snapshot(), {{"portOpen", false}}), false, {}, "TALLY_BLOCKED", ""},
      {"healthy-looking", running_snapshot(), false, {}, "TALLY_BLOCKED", ""},
  };
  for (const auto& c : cases) {
    Issue i = classify_unreachable(c.snapshot, c.during_import, c.pids_before);
    EXPECT_EQ(i.code, c.code) << c.what;
    EXPECT_EQ(i.detail, c.detail) << c.what;
  }
}

TEST(ClassifyUnreachable, IssuesCarryTheirParameters) {
  Json closed = with(running_snapshot(), {{"listeningPorts", Json::array()}, {"portOpen", false}});
  EXPECT_EQ(classify_unreachable(with(closed, {{"ageSeconds", 44.9}})).why,
            "TallyPrime opened 44 seconds ago and hasn't started accepting connections yet.");
  EXPECT_EQ(classify_unreachable(with(closed, {{"listeningPorts", {9005, 9001}}})).title,
            "Tally is listening on port 9001, not 9000");
  EXPECT_EQ(classify_unreachable(with(closed, {{"expectedPort", 9100}})).steps.at(2),
            "Set \u201cTallyPrime is acting as\u201d to Both, and Port to 9100.");
  EXPECT_EQ(classify_unreachable(with(running_snapshot(), {{"platformKnown", false}})).why, STATE_UNREADABLE);
  Issue shown = classify_unreachable(with(running_snapshot(), {{"dialogs", {dialog("Error", "Error in TDL")}}}));
  EXPECT_TRUE(shown.why.starts_with("TallyPrime is showing \u201cError in TDL\u201d. A faulty TDL")) << shown.why;
}

TEST(ClassifyUnreachable, AcceptsTheProbeSnapshotItself) {
  ProbeSnapshot snap;
  snap.platform_known = true;
  snap.running = true;
  snap.pids = {5};
  snap.hung = true;
  snap.dialogs = {{"Question", ""}};
  EXPECT_EQ(classify_unreachable(snap).code, "TALLY_DIALOG");
  snap.dialogs.clear();
  EXPECT_EQ(classify_unreachable(snap).code, "TALLY_HUNG");
  EXPECT_EQ(classify_unreachable(ProbeSnapshot{}).code, "GATEWAY_OFF") << "nothing known, and nothing listens";
  ProbeSnapshot silent;
  silent.port_open = true;
  EXPECT_EQ(classify_unreachable(silent).code, "UNKNOWN");
}

TEST(ClassifyUnreachable, MissingOrWronglyTypedKeysStillGiveOneIssue) {
  const Case cases[] = {
      {"empty object", Json::object(), false, {}, "TALLY_NOT_RUNNING", ""},
      {"not an object", Json::array({1, 2, 3}), true, {}, "TALLY_CRASHED", ""},
      {"null", Json(nullptr), false, {}, "TALLY_NOT_RUNNING", ""},
      {"platformKnown as text", {{"platformKnown", "false"}, {"running", true}}, false, {}, "GATEWAY_OFF", ""},
      {"running as number", {{"platformKnown", true}, {"running", 1}}, false, {}, "TALLY_NOT_RUNNING", ""},
      {"pids not a list", {{"running", true}, {"pids", "100"}}, true, {100}, "TALLY_CRASHED", ""},
      {"dialogs of the wrong shape", {{"running", true}, {"dialogs", {42}}}, false, {}, "TALLY_DIALOG", ""},
      {"dialog fields of the wrong type", {{"running", true}, {"dialogs", {{{"title", 5}, {"text", {1}}}}}}, false, {},
       "TALLY_DIALOG", ""},
      {"dialogs an object", {{"running", true}, {"dialogs", {{"title", "x"}}}, {"portOpen", true}}, false, {},
       "TALLY_BLOCKED", ""},
      {"ports as texts", {{"running", true}, {"listeningPorts", {"9000"}}, {"portOpen", "yes"}}, false, {},
       "GATEWAY_OFF", ""},
      {"expected port as text", {{"running", true}, {"listeningPorts", {9000}}, {"expectedPort", "9001"}}, false, {},
       "TALLY_BLOCKED", ""},
      {"hostile age", {{"running", true}, {"ageSeconds", -1e300}}, false, {}, "TALLY_STARTING", ""},
      {"huge age", {{"running", true}, {"ageSeconds", 1e300}, {"listeningPorts", {1, 2}}}, false, {}, "PORT_MISMATCH",
       ""},
      {"age as text", {{"running", true}, {"ageSeconds", "3"}}, false, {}, "GATEWAY_OFF", ""},
  };
  for (const auto& c : cases) {
    Issue i = classify_unreachable(c.snapshot, c.during_import, c.pids_before);
    EXPECT_EQ(i.code, c.code) << c.what;
    EXPECT_NO_THROW(i.to_json().dump()) << c.what;
  }
  EXPECT_TRUE(classify_unreachable({{"running", true}, {"ageSeconds", -1e300}}).why.starts_with("TallyPrime opened 0 "));
}

}  // namespace
}  // namespace ov::diagnosis
