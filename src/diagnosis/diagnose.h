#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/issue_codes.h"
#include "util/json.h"

namespace ov::diagnosis {

// Every problem the connector reports is an issue built from one fixed catalogue. The
// catalogue is constant and issue() builds a new record on each call: both are safe from any
// thread.

inline constexpr std::string_view BLOCKER = "blocker";  // callers stop before sending
inline constexpr std::string_view WARNING = "warning";
inline constexpr std::string_view INFO = "info";
inline constexpr int DEFAULT_PORT = 9000;  // fills {port} when the caller gives none

// One catalogue entry. Templates are UTF-8 with placeholders such as "{port}".
struct CatalogueEntry {
  IssueCode code;
  std::string_view severity;
  std::string title;
  std::string why;
  std::vector<std::string> steps;
};

// The read-only catalogue, iterated in catalogue order.
class Catalogue {
 public:
  const CatalogueEntry* begin() const;
  const CatalogueEntry* end() const;
  size_t size() const;
  // The entry for `code`, or nullptr when the catalogue has none (a code read at run time).
  const CatalogueEntry* find(std::string_view code) const;
  const CatalogueEntry& operator[](IssueCode code) const { return begin()[code.index()]; }
};
inline constexpr Catalogue CATALOGUE{};

// The record in which a problem reaches the window.
struct Issue {
  std::string code;
  std::string severity;
  std::string title;
  std::string why;
  std::vector<std::string> steps;
  std::string detail;      // TallyPrime's or Windows' exact words, or empty
  std::vector<int> rows;   // statement rows (Sr numbers from 1), ascending, no repeats
  Json action = nullptr;   // null when the issue offers none

  // The window's form: code, severity, title, why, steps, detail, rows, and action only when
  // there is one.
  Json to_json() const;
};

// A named value for a placeholder; integers are shown in decimal.
struct Param {
  std::string name;
  std::string value;
  Param(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  Param(std::string n, std::string_view v) : name(std::move(n)), value(v) {}
  Param(std::string n, const char* v) : name(std::move(n)), value(v) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Param(std::string n, T v) : name(std::move(n)), value(std::to_string(v)) {}
};
using Params = std::vector<Param>;

// What a caller may give issue() besides the code, e.g.
//   issue("PORT_MISMATCH", {.params = {{"found", 9001}, {"port", 9000}}}).
struct IssueArgs {
  Params params{};
  std::vector<int> rows{};
  std::string detail{};
  Json action = nullptr;  // kept only when not empty
};

// Builds the issue for `code`. Each placeholder is filled from `params` ({detail} from
// args.detail, {port} defaulting to 9000); one without a value becomes "…". Never fails.
Issue issue(IssueCode code, const IssueArgs& args = {});

// True when any of `issues` is a blocker.
bool has_blocker(const std::vector<Issue>& issues);

// The host name of a site address such as "https://host:443/path" ("host").
std::string host_of(std::string_view url);

}  // namespace ov::diagnosis
