#pragma once

#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "util/json.h"

namespace ov::repair {

// The fix library: every problem of the issue catalogue, grouped for the window's help pages,
// with what the connector does about it. Built from constant tables on every call; touches
// neither TallyPrime nor the computer. Any thread.

// What the connector does about a problem.
inline constexpr const char* AUTOMATIC_FIXES = "fixes";  // it can fix it
inline constexpr const char* AUTOMATIC_HELPS = "helps";  // it helps with it

// One problem of the library: its issue built with neutral parameters, without rows and
// detail, plus `automatic` ("fixes", "helps" or empty: the user fixes it) and
// `automatic_text` (one sentence on what the connector does, empty with an empty `automatic`).
struct LibraryItem {
  std::string code;
  std::string severity;
  std::string title;
  std::string why;
  std::vector<std::string> steps;
  std::string automatic;
  std::string automatic_text;

  // code, severity, title, why, steps, automatic, automaticText.
  Json to_json() const;
};

struct LibraryGroup {
  std::string name;
  std::vector<LibraryItem> problems;

  // name, problems.
  Json to_json() const;
};

// The seven groups in order, holding every catalogue code once; placeholders naming the port
// show `port`.
std::vector<LibraryGroup> library(int port = diagnosis::DEFAULT_PORT);

// library(port) as the list the window reads.
Json library_json(int port = diagnosis::DEFAULT_PORT);

}  // namespace ov::repair
