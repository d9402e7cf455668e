#include "repair/library.h"

#include <map>
#include <string_view>

namespace ov::repair {
namespace {

struct GroupCodes {
  const char* name;
  std::vector<diagnosis::IssueCode> codes;
};

// The help pages' groups, in the order a user reads them; every catalogue code is in one.
const std::vector<GroupCodes>& library_groups() {
  static const std::vector<GroupCodes> groups{
      {"Opening and reaching TallyPrime",
       {"TALLY_NOT_INSTALLED", "TALLY_NOT_RUNNING", "TALLY_STARTING", "MULTIPLE_TALLY", "TALLY_HUNG", "TALLY_CRASHED",
        "TALLY_INTERNAL_ERROR", "TALLY_DIALOG", "TDL_ERROR", "TDL_FILE_MISSING", "TALLY_BLOCKED", "TALLY_ELEVATED"}},
      {"TallyPrime's connection settings",
       {"GATEWAY_OFF_SETTING", "GATEWAY_OFF", "GATEWAY_NEEDS_RESTART", "PORT_SETTING_DIFFERENT", "PORT_MISMATCH",
        "PORT_TAKEN", "FIREWALL_BLOCKED"}},
      {"Company", {"NO_COMPANY", "COMPANY_NOT_OPEN", "COMPANIES_NOT_READ", "COMPANY_UNREADABLE", "SECURITY", "EDUCATIONAL_MODE"}},
      {"Dates and amounts",
       {"DATE_BEFORE_BOOKS", "DATE_FAR_AHEAD", "PERIOD_HIDES_DUPLICATES", "DAYBOOK_NOT_CHECKED", "DAYBOOK_CHECK_SKIPPED",
        "ZERO_AMOUNT", "AMOUNT_MISMATCH", "TEXT_CLEANED"}},
      {"Ledgers and voucher types",
       {"BANK_LEDGER_NOT_BANK", "BANK_LEDGER_IS_PARTICULARS", "LEDGER_WILL_BE_CREATED", "LEDGER_MISSING",
        "GROUP_MISSING", "VOUCHER_TYPE_MISSING", "VOUCHER_NUMBER_DUPLICATE", "MASTERS_NOT_READ", "LEDGERS_NOT_CREATED", "LEDGERS_UNCONFIRMED"}},
      {"During and after a send",
       {"PENDING_IMPORT", "PARTIAL_IMPORT", "NOTHING_LANDED", "IMPORT_UNVERIFIED", "TALLY_REJECTED",
        "TALLY_REJECTED_NO_REASON", "REPLY_UNREADABLE", "UNKNOWN"}},
      {"This connector",
       {"STORE_NOT_SAVING", "RECORDS_UNVERIFIED", "RECORDS_REBUILT", "NO_INTERNET", "UPDATE_AVAILABLE"}},
  };
  return groups;
}

// Values that read naturally in a help page where a live issue would name real things.
diagnosis::Params library_params(int port) {
  return {{"count", "several"},
          {"port", port},
          {"found", "N"},
          {"program", "another program"},
          {"free", "N"},
          {"company", "your company"},
          {"ledger", "the bank ledger"},
          {"group", "that group"},
          {"vtype", "the voucher type"},
          {"dialog", "a message"},
          {"mode", "Client or None"},
          {"files", "an add-on file"},
          {"books", "the date the books begin"},
          {"since", "its records were last saved whole"},
          {"age", "a few"},
          {"names", "any ledgers that don't exist yet"},
          {"sent", "sent"},
          {"rest", "vouchers"},
          {"list", "ledgers, groups or voucher types"},
          {"made", "only some"},
          {"asked", "the"},
          {"note", "TallyPrime only shows vouchers in the period it has open, so duplicates outside it can't be seen."}};
}

// Help-page wording where the catalogue's own speaks of one particular event; empty keeps
// the catalogue's.
struct LibraryText {
  std::string_view title;
  std::string_view why;
};

const std::map<diagnosis::IssueCode, LibraryText>& library_texts() {
  static const std::map<diagnosis::IssueCode, LibraryText> texts{
      {"PARTIAL_IMPORT",
       {"Only some vouchers got into Tally before it stopped",
        "The ones that got in are marked as sent, so they won't be sent twice. The rest did not get in."}},
      {"UNKNOWN",
       {"", "TallyPrime reported something the connector doesn't recognise. Its exact words are shown, so nothing is hidden."}},
      {"TALLY_REJECTED", {"", "TallyPrime refused some vouchers and gave a reason the connector shows word for word."}},
      {"UPDATE_AVAILABLE", {"A newer connector is available", "Updates include fixes for problems with TallyPrime."}},
      {"PORT_TAKEN", {"The port TallyPrime needs is taken by another program", ""}},
      {"COMPANY_NOT_OPEN", {"The connector's company is not open in TallyPrime", ""}},
      {"COMPANY_UNREADABLE", {"The company couldn't be read", ""}},
      {"BANK_LEDGER_NOT_BANK", {"The bank ledger you chose is not a bank ledger", ""}},
      {"LEDGER_MISSING",
       {"A ledger does not exist in Tally", "Tally rejected vouchers posting to a ledger this company doesn't have."}},
      {"GROUP_MISSING", {"A group does not exist in Tally", ""}},
      {"VOUCHER_TYPE_MISSING", {"A voucher type does not exist in Tally", ""}},
  };
  return texts;
}

struct Automatic {
  const char* kind;
  std::string_view text;
};

// What the connector does about each problem; a code not listed is the user's to fix.
const std::map<diagnosis::IssueCode, Automatic>& automatic_table() {
  static const std::map<diagnosis::IssueCode, Automatic> table{
      {"TALLY_NOT_RUNNING", {AUTOMATIC_FIXES, "Starts TallyPrime for you."}},
      {"TALLY_CRASHED", {AUTOMATIC_FIXES, "Starts TallyPrime, then checks which vouchers got in before the crash."}},
      {"TALLY_STARTING", {AUTOMATIC_FIXES, "Waits until TallyPrime is ready."}},
      {"TALLY_HUNG", {AUTOMATIC_FIXES, "Waits, and if you agree, ends TallyPrime and opens it again."}},
      {"TALLY_INTERNAL_ERROR",
       {AUTOMATIC_FIXES, "Closes the crashed TallyPrime and opens it again, then checks what got in."}},
      {"TDL_FILE_MISSING", {AUTOMATIC_FIXES, "Removes only the add-on entries whose file is missing, with a backup."}},
      {"GATEWAY_OFF_SETTING", {AUTOMATIC_FIXES, "Switches the connection on, keeps a backup, and restarts TallyPrime."}},
      {"GATEWAY_OFF",
       {AUTOMATIC_FIXES,
        "Switches the connection on in TallyPrime's settings, keeps a backup, and restarts TallyPrime."}},
      {"GATEWAY_NEEDS_RESTART", {AUTOMATIC_FIXES, "Restarts TallyPrime for you."}},
      {"PORT_SETTING_DIFFERENT", {AUTOMATIC_FIXES, "Uses TallyPrime's port, or sets TallyPrime to the connector's."}},
      {"PORT_MISMATCH", {AUTOMATIC_FIXES, "Uses the port TallyPrime is listening on."}},
      {"PORT_TAKEN", {AUTOMATIC_FIXES, "Moves TallyPrime and the connector to a free port, with a backup."}},
      {"COMPANY_NOT_OPEN", {AUTOMATIC_FIXES, "Switches the connector to a company that is open."}},
      {"PENDING_IMPORT", {AUTOMATIC_FIXES, "Asks TallyPrime which of those vouchers got in."}},
      {"IMPORT_UNVERIFIED", {AUTOMATIC_FIXES, "Checks automatically as soon as TallyPrime answers."}},
      {"RECORDS_UNVERIFIED", {AUTOMATIC_FIXES, "Checks TallyPrime's books automatically as soon as they can be read."}},
      {"PARTIAL_IMPORT", {AUTOMATIC_FIXES, "Marks the vouchers that got in, so sending again only sends the rest."}},
      {"DATE_BEFORE_BOOKS", {AUTOMATIC_FIXES, "Unticks those rows in the review with one click."}},
      {"DATE_FAR_AHEAD", {AUTOMATIC_FIXES, "Unticks those rows in the review with one click."}},
      {"BANK_LEDGER_IS_PARTICULARS", {AUTOMATIC_FIXES, "Unticks those rows in the review with one click."}},
      {"LEDGER_WILL_BE_CREATED", {AUTOMATIC_FIXES, "Creates the missing ledgers before sending."}},
      {"TEXT_CLEANED", {AUTOMATIC_FIXES, "Removes the characters TallyPrime can't read."}},
      {"UPDATE_AVAILABLE", {AUTOMATIC_FIXES, "Opens the download."}},
      {"STORE_NOT_SAVING", {AUTOMATIC_HELPS, "Tries saving again and shows exactly what Windows said."}},
      {"TALLY_DIALOG", {AUTOMATIC_HELPS, "Brings TallyPrime to the front so you can close the message."}},
      {"TDL_ERROR", {AUTOMATIC_HELPS, "Brings TallyPrime to the front so you can read the add-on error."}},
      {"TALLY_BLOCKED", {AUTOMATIC_HELPS, "Brings TallyPrime to the front."}},
      {"MULTIPLE_TALLY", {AUTOMATIC_HELPS, "Brings TallyPrime to the front."}},
      {"NO_COMPANY", {AUTOMATIC_HELPS, "Brings TallyPrime to the front so you can open the company."}},
      {"COMPANY_UNREADABLE", {AUTOMATIC_HELPS, "Brings TallyPrime to the front."}},
      {"COMPANIES_NOT_READ", {AUTOMATIC_HELPS, "Brings TallyPrime to the front."}},
      {"TALLY_NOT_INSTALLED", {AUTOMATIC_HELPS, "Lets you point it at TallyPrime's folder."}},
  };
  return table;
}

// The first letter upper case; titles that begin with a placeholder's value read as a title.
// Only an ASCII letter is changed: the catalogue's other first characters have no case.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

LibraryItem library_item(diagnosis::IssueCode code, const diagnosis::Params& params) {
  diagnosis::Issue issue = diagnosis::issue(code, {.params = params});
  LibraryItem item{issue.code, issue.severity, issue.title, issue.why, issue.steps, "", ""};
  const auto& texts = library_texts();
  if (auto it = texts.find(code); it != texts.end()) {
    if (!it->second.title.empty()) item.title = it->second.title;
    if (!it->second.why.empty()) item.why = it->second.why;
  }
  item.title = capitalised(item.title);
  const auto& automatic = automatic_table();
  if (auto it = automatic.find(code); it != automatic.end()) {
    item.automatic = it->second.kind;
    item.automatic_text = it->second.text;
  }
  return item;
}

}  // namespace

Json LibraryItem::to_json() const {
  return Json{{"code", code},   {"severity", severity},   {"title", title},
              {"why", why},     {"steps", steps},         {"automatic", automatic},
              {"automaticText", automatic_text}};
}

Json LibraryGroup::to_json() const {
  Json items = Json::array();
  for (const auto& p : problems) items.push_back(p.to_json());
  return Json{{"name", name}, {"problems", items}};
}

std::vector<LibraryGroup> library(int port) {
  const diagnosis::Params params = library_params(port);
  std::vector<LibraryGroup> out;
  for (const auto& group : library_groups()) {
    LibraryGroup g{group.name, {}};
    for (diagnosis::IssueCode code : group.codes) g.problems.push_back(library_item(code, params));
    out.push_back(std::move(g));
  }
  return out;
}

Json library_json(int port) {
  Json groups = Json::array();
  for (const auto& g : library(port)) groups.push_back(g.to_json());
  return groups;
}

}  // namespace ov::repair
