#include "cli/statement_file.h"

#include <vector>

#include "app/config.h"
#include "pipeline/mapping_edits.h"
#include "tally/xml_escape.h"
#include "util/file.h"
#include "util/json.h"
#include "voucher/normalize.h"

namespace ov::cli {
namespace {

// What the window's import body says when it names no account holder.
constexpr const char* ACCOUNT_HOLDER = "Account Holder";

Json read_json_file(const std::filesystem::path& path, const char* what) {
  const std::optional<std::string> text = util::read_file(path);
  if (!text) throw UnusableFile(std::string("cannot read the ") + what + " " + path.string());
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded()) throw UnusableFile(std::string("the ") + what + " " + path.string() + " is not JSON");
  return value;
}

// Where a value sits in its file, as the complaint names it: "headers/2".
std::string at(const std::string& where, const std::string& member) { return where.empty() ? member : where + "/" + member; }

void need_list_of(const Json& parent, const char* member, bool (*fits)(const Json&), const char* what,
                  std::vector<std::string>& problems) {
  auto it = parent.find(member);
  if (it == parent.end()) return;
  if (!it->is_array()) {
    problems.push_back(std::string(member) + ": not a list");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i)
    if (!fits((*it)[i])) problems.push_back(at(member, std::to_string(i)) + ": not " + what);
}

// Smart Data as the window sends it: headers a list of texts, rows a list of lists.
void check_smart_data(const Json& smart, std::vector<std::string>& problems) {
  if (!smart.is_object()) {
    problems.push_back("the statement: not an object with headers and rows");
    return;
  }
  need_list_of(smart, "headers", [](const Json& v) { return v.is_string(); }, "a text", problems);
  need_list_of(smart, "rows", [](const Json& v) { return v.is_array(); }, "a list of cells", problems);
}

// The grid's edits: by row index, each member of its own type or null.
void check_edits(const Json& edits, std::vector<std::string>& problems) {
  if (edits.is_null()) return;
  if (!edits.is_object()) {
    problems.push_back("the edits: not an object keyed by row index");
    return;
  }
  struct Member {
    const char* name;
    bool (*fits)(const Json&);
    const char* what;
  };
  static const Member MEMBERS[] = {
      {"include", [](const Json& v) { return v.is_boolean(); }, "true or false"},
      {"narration", [](const Json& v) { return v.is_string(); }, "a text"},
      {"date", [](const Json& v) { return v.is_string(); }, "a text"},
      {"ledger", [](const Json& v) { return v.is_string(); }, "a text"},
      {"voucherType", [](const Json& v) { return v.is_string(); }, "a text"},
  };
  for (const auto& [index, edit] : edits.items()) {
    if (!edit.is_object()) {
      problems.push_back(index + ": not an object");
      continue;
    }
    for (const Member& m : MEMBERS)
      if (auto it = edit.find(m.name); it != edit.end() && !it->is_null() && !m.fits(*it))
        problems.push_back(at(index, m.name) + ": not " + m.what);
  }
}

}  // namespace

jobs::ImportInput read_import_input(const Options& o) {
  Json file = read_json_file(o.statement, "statement");
  const Json smart = file.is_object() && file.contains("smartData") ? std::move(file["smartData"]) : std::move(file);
  const Json edits = o.edits ? read_json_file(*o.edits, "edits file") : Json();
  std::vector<std::string> problems;
  check_smart_data(smart, problems);
  check_edits(edits, problems);
  if (!problems.empty()) {
    std::string message = "the statement or edits do not have the expected shape:";
    for (const auto& p : problems) message += "\n  " + p;
    throw UnusableFile(message);
  }

  jobs::ImportInput input;
  input.rows = voucher::normalize_transactions(smart);
  // Ledger names are looked up, created and recorded as TallyPrime receives them.
  input.bank_ledger = tally::clean_text(o.bank_ledger);
  input.contra_ledger = tally::clean_text(app::DEFAULT_CONTRA_LEDGER);
  input.account_holder = tally::clean_text(ACCOUNT_HOLDER);
  input.edits = pipeline::mapping_edits_from_json(edits);
  input.create_ledgers = o.create_ledgers;
  input.send_without_daybook_check = o.without_daybook_check;
  return input;
}

}  // namespace ov::cli
