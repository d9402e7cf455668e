#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "ov/build_config.h"

namespace ov::diagnosis {
namespace {

// The catalogue's texts, in catalogue order: code, severity, title, why, steps. They are the
// connector's words to the user and name the window's own buttons. @SITE_HOST@ and
// @TALLY_MAKER_SITE@ stand for host names that are build settings; they are put in once, when
// the catalogue is first used, and are not placeholders a caller fills.
std::vector<CatalogueEntry> catalogue_texts() {
  return {
    {"TALLY_NOT_RUNNING", BLOCKER,
     "TallyPrime is not open",
     "The connector sends vouchers to TallyPrime running on this computer, and it isn't running.",
     {
         "Open TallyPrime.",
         "Open the company you want to import into.",
         "Wait until you see Gateway of Tally, then click Check again.",
     }},
    {"TALLY_STARTING", BLOCKER,
     "TallyPrime is still starting",
     "TallyPrime opened {age} seconds ago and hasn't started accepting connections yet.",
     {
         "Wait until TallyPrime shows Gateway of Tally and your company is open.",
         "Click Check again.",
     }},
    {"GATEWAY_OFF", BLOCKER,
     "Tally isn't accepting connections",
     "TallyPrime is open but its connection port is switched off, so nothing outside Tally can send it data.",
     {
         "In TallyPrime press F1 (Help) → Settings → Connectivity.",
         "Open “Client/Server configuration”.",
         "Set “TallyPrime is acting as” to Both, and Port to {port}.",
         "Press Ctrl+A to accept, then close and reopen TallyPrime.",
         "Open your company, then click Check again here.",
     }},
    {"PORT_MISMATCH", BLOCKER,
     "Tally is listening on port {found}, not {port}",
     "TallyPrime's connection is on, but on a different port from the one the connector uses.",
     {
         "In TallyPrime press F1 (Help) → Settings → Connectivity → Client/Server configuration.",
         "Change Port from {found} to {port}.",
         "Press Ctrl+A to accept, then close and reopen TallyPrime.",
         "Click Check again.",
     }},
    {"TALLY_DIALOG", BLOCKER,
     "A message is open in TallyPrime",
     "TallyPrime is showing “{dialog}”. While a message is on screen Tally can't accept data from outside.",
     {
         "Switch to TallyPrime and read the message.",
         "Press Enter or click OK to close it.",
         "Press Esc until you are back at Gateway of Tally.",
         "Click Check again.",
     }},
    {"TDL_ERROR", BLOCKER,
     "An add-on (TDL) loaded in TallyPrime has an error",
     "TallyPrime is showing “{dialog}”. A faulty TDL add-on stops Tally until the message is closed, and can break imports.",
     {
         "Click OK on the message in TallyPrime.",
         "Press Ctrl+Alt+T to open TDL Management → F4 Manage Local TDLs.",
         "Set “Load selected TDL files on startup” to No for the faulty file, or remove it.",
         "Press Ctrl+A, close and reopen TallyPrime, then click Check again.",
     }},
    {"TALLY_BLOCKED", BLOCKER,
     "TallyPrime isn't answering",
     "TallyPrime is open and its port is on, but it isn't replying. It is almost always sitting on a screen that waits for you — a question, a report left open, or the Select Company list.",
     {
         "Switch to TallyPrime.",
         "Press Esc repeatedly until you reach Gateway of Tally.",
         "If it asks you to select a company, open your company.",
         "Click Check again.",
     }},
    {"TALLY_HUNG", BLOCKER,
     "TallyPrime is not responding",
     "Windows reports TallyPrime as “Not Responding”. It is stuck and won't recover by waiting.",
     {
         "Give it one minute in case it is finishing a large task.",
         "If it is still frozen, press Ctrl+Shift+Esc to open Task Manager.",
         "Select TallyPrime → End task.",
         "Reopen TallyPrime. If it offers to repair the company data, choose Repair.",
         "Open your company and click Check again — the connector will check whether anything was already imported before you send again.",
     }},
    {"TALLY_CRASHED", BLOCKER,
     "TallyPrime closed unexpectedly during the import",
     "TallyPrime was open when the import started and is gone now — it crashed while receiving the vouchers.",
     {
         "Reopen TallyPrime. If it offers to repair the company data, choose Repair.",
         "Open your company.",
         "Click Check again. The connector will look for vouchers that did get in before the crash and mark them, so sending again can't duplicate them.",
         "Then send again.",
     }},
    {"TALLY_INTERNAL_ERROR", BLOCKER,
     "TallyPrime crashed",
     "TallyPrime is showing “{dialog}”. That message means TallyPrime itself stopped working — it can't carry on, and closes when you press OK. Anything not yet saved in it is lost.",
     {
         "Click OK on the message in TallyPrime — it will close.",
         "Open TallyPrime again. If it offers to repair the company data, choose Repair.",
         "Open your company and click Check again. Before anything is sent again, the connector checks which vouchers already reached Tally, so nothing is duplicated.",
         "If it happened while sending from the connector, make sure you have connector 4.4 or later: it fixes the transaction types that made TallyPrime crash.",
     }},
    {"TALLY_NOT_INSTALLED", BLOCKER,
     "TallyPrime wasn't found on this computer",
     "The connector looked in Windows' list of installed programs and in TallyPrime's usual folders, and found no tally.exe.",
     {
         "If TallyPrime is installed in another folder, type that folder below and click “Use this folder”.",
         "Otherwise install TallyPrime from @TALLY_MAKER_SITE@ and open it once.",
         "Click Run all checks.",
     }},
    {"MULTIPLE_TALLY", WARNING,
     "{count} copies of TallyPrime are open",
     "Only one copy can accept connections on port {port}. Data goes to that copy, and it's easy to have your company open in the other one.",
     {
         "Press Alt+Tab to switch between the TallyPrime windows.",
         "Close the copies you don't need: press Ctrl+Q and choose Yes.",
         "Keep one TallyPrime open with your company, then click Run all checks.",
     }},
    {"TALLY_ELEVATED", WARNING,
     "TallyPrime is running as administrator",
     "Windows doesn't let a normal program control one started as administrator, so the connector can't bring TallyPrime to the front, read its messages or restart it for you. Sending data still works.",
     {
         "Close TallyPrime (Ctrl+Q → Yes).",
         "Open it normally by double-clicking its icon — not “Run as administrator”.",
         "If it always opens as administrator: right-click its shortcut → Properties → Compatibility → untick “Run this program as an administrator” → OK.",
     }},
    {"GATEWAY_OFF_SETTING", BLOCKER,
     "TallyPrime's connection is switched off in its settings",
     "TallyPrime's settings (tally.ini) say it is acting as “{mode}”. It has to be Both or Server before anything outside Tally can send it data.",
     {
         "Click “Turn the connection on” — the connector changes the setting, keeps a backup, and restarts TallyPrime if it is open.",
         "Or do it yourself: In TallyPrime press F1 (Help) → Settings → Connectivity.",
         "Open “Client/Server configuration”.",
         "Set “TallyPrime is acting as” to Both, and Port to {port}.",
         "Press Ctrl+A to accept, then close and reopen TallyPrime.",
     }},
    {"PORT_SETTING_DIFFERENT", BLOCKER,
     "TallyPrime is set to port {found}, the connector uses {port}",
     "Both sides have to use the same port number, or the connector knocks on a door TallyPrime isn't behind.",
     {
         "Click “Use port {found} here” — nothing in TallyPrime changes.",
         "Or set TallyPrime to {port}: F1 (Help) → Settings → Connectivity → Client/Server configuration → Port → {port}, Ctrl+A, then close and reopen TallyPrime.",
     }},
    {"PORT_TAKEN", BLOCKER,
     "Port {port} is taken by another program ({program})",
     "TallyPrime needs port {port} to accept connections, but {program} is already using it, so TallyPrime can't.",
     {
         "Click “Move TallyPrime to port {free}” — the connector changes TallyPrime's port and its own to match, keeps a backup, and restarts TallyPrime.",
         "Or close {program} (Task Manager → End task) and restart TallyPrime.",
         "Or by hand: F1 (Help) → Settings → Connectivity → Client/Server configuration → Port → {free}, Ctrl+A, restart TallyPrime.",
     }},
    {"GATEWAY_NEEDS_RESTART", BLOCKER,
     "TallyPrime needs a restart to start accepting connections",
     "The connection is switched on in TallyPrime's settings, but TallyPrime isn't listening on port {port}. That happens when the setting was changed after TallyPrime was opened.",
     {
         "Save anything you are typing in TallyPrime.",
         "Click “Restart TallyPrime”, or close it yourself (Ctrl+Q → Yes) and open it again.",
         "Open your company, then click Run all checks.",
     }},
    {"FIREWALL_BLOCKED", BLOCKER,
     "Something on this computer is blocking the connection to TallyPrime",
     "TallyPrime is listening on port {port}, but connecting to it is refused. That is almost always antivirus or firewall software.",
     {
         "Open your antivirus or firewall (Quick Heal, K7, Norton, McAfee, Windows Security or similar).",
         "Allow tally.exe and OrdovanConnector.exe, or allow local connections on port {port}.",
         "Click Run all checks.",
     }},
    {"TDL_FILE_MISSING", WARNING,
     "Add-on (TDL) files TallyPrime loads are missing: {count}",
     "TallyPrime is told to load {files}, but the file isn't there. TallyPrime shows an error about it when it starts, and connections wait until that message is closed.",
     {
         "Click “Remove the missing add-ons” — only entries whose file is gone are removed, and tally.ini is backed up first.",
         "Or in TallyPrime: Ctrl+Alt+T (TDL Management) → F4 Manage Local TDLs → remove them → Ctrl+A.",
     }},
    {"COMPANY_UNREADABLE", WARNING,
     "“{company}” couldn't be read",
     "TallyPrime answered but returned no details for the company. It may still be opening, or waiting for a TallyVault password or user name.",
     {
         "Switch to TallyPrime and check the company has finished opening.",
         "If it asks for a password or user name, enter it there.",
         "Click Run all checks.",
     }},
    {"PENDING_IMPORT", WARNING,
     "Vouchers from an interrupted send are waiting to be checked: {count}",
     "A send stopped before Tally confirmed it. Until the connector checks which of these reached Tally, nothing more is sent to this company — that's what stops duplicates.",
     {
         "Make sure TallyPrime is open with the company and answering (see the checks above).",
         "Click “Check them now” — or just send again: the check always runs before anything is sent.",
     }},
    {"STORE_NOT_SAVING", WARNING,
     "The connector can't save its records",
     "Windows refused to save the connector's record file. Until it can, the connector forgets which vouchers it has already sent, so sending the same statement again could create duplicates.",
     {
         "Click “Try saving again”.",
         "If it still fails, quit the connector (right-click its icon near the clock → Quit) and open it again.",
         "Make sure the file isn't read-only: open %LOCALAPPDATA%\\OrdovanTallyConnector, right-click state.json → Properties → untick Read-only.",
         "If your antivirus has ransomware protection, or Windows Security has Controlled folder access switched on, allow OrdovanConnector.exe.",
         "Click Run all checks.",
     }},
    {"RECORDS_UNVERIFIED", BLOCKER,
     "The connector must check its records against Tally first",
     "Its record of what it sent was damaged or lost, and Tally's vouchers couldn't be read to rebuild it. Sending now could post vouchers that are already in the books, so nothing is sent until the check has been done.",
     {
         "Make sure TallyPrime is open with the company and answering (see the checks above).",
         "Click Check again — the check happens before you can send.",
     }},
    {"RECORDS_REBUILT", INFO,
     "The connector checked its records against Tally",
     "Its record of what it sent was damaged or lost, so it looked in Tally's books for the vouchers it sent since {since} and recorded the {count} its records lacked. Those rows are not sent again.",
     {}},
    {"NO_INTERNET", WARNING,
     "The website @SITE_HOST@ can't be reached",
     "Converting statements and signing in need the internet. Sending an already-converted statement to Tally doesn't.",
     {
         "Check this computer's internet connection.",
         "If you use a proxy, office firewall or antivirus web protection, allow OrdovanConnector.exe to reach @SITE_HOST@.",
         "Click Run all checks.",
     }},
    {"UPDATE_AVAILABLE", INFO,
     "Connector {latest} is available",
     "You have version {version}. Updates include fixes for Tally problems.",
     {
         "Click “Download update” and run the installer — it closes this connector by itself.",
     }},
    {"NO_COMPANY", BLOCKER,
     "No company is open in TallyPrime",
     "TallyPrime is running, but no company is loaded, so there is nowhere to put the vouchers.",
     {
         "In TallyPrime press Alt+K (Company) → Select.",
         "Choose your company and open it.",
         "Click Check again.",
     }},
    {"COMPANY_NOT_OPEN", BLOCKER,
     "“{company}” is not open in TallyPrime",
     "The connector is set to import into “{company}”, but that company isn't loaded in TallyPrime.",
     {
         "In TallyPrime press Alt+K (Company) → Select and open “{company}”.",
         "Or choose a company that is open from the Company list at the top of the connector.",
         "Click Check again.",
     }},
    {"COMPANIES_NOT_READ", BLOCKER,
     "Tally's answer about its companies could not be read",
     "TallyPrime answered when the connector asked about its companies, but what came back is not an answer the connector can read (described below). Without it the connector can't tell which company is open, so nothing was sent.",
     {
         "Switch to TallyPrime and check for any message on screen.",
         "Click Check again.",
         "If it keeps happening, click “Copy details” and send it to support.",
     }},
    {"SECURITY", BLOCKER,
     "Tally refused access to the company",
     "The company has security control or a password that blocks data coming in from outside Tally.",
     {
         "In TallyPrime press Alt+K (Company) → Alter.",
         "Check the security settings, or ask the company administrator to allow remote imports.",
         "Click Check again.",
     }},
    {"EDUCATIONAL_MODE", BLOCKER,
     "TallyPrime is in Educational Mode",
     "Without an activated licence TallyPrime only accepts vouchers dated the 1st, 2nd or 31st of a month, so it rejects the other rows.",
     {
         "Activate your TallyPrime licence: F1 (Help) → Licence.",
         "Or, for testing only, send just rows dated the 1st, 2nd or 31st.",
     }},
    {"DATE_BEFORE_BOOKS", BLOCKER,
     "Rows dated before the company's books begin: {count}",
     "The books of this company begin on {books}. Tally won't accept vouchers dated earlier than that.",
     {
         "Either untick those rows (the button below does it for you),",
         "or change the start date: in TallyPrime press Alt+K (Company) → Alter → change “Books beginning from”.",
         "Then send again.",
     }},
    {"DATE_FAR_AHEAD", BLOCKER,
     "Rows dated more than a year from today: {count}",
     "A bank statement holds no transactions that far ahead, so these dates were misread or mistyped. Tally "
     "would post them into a year the company's books are far from reaching.",
     {
         "Either untick those rows (the button below does it for you),",
         "or correct their dates in the statement and convert it again.",
         "Then send again.",
     }},
    {"PERIOD_HIDES_DUPLICATES", WARNING,
     "Duplicates could only be checked partly",
     "{note}",
     {
         "In TallyPrime press Alt+F2 (Period).",
         "Set the period so it covers the statement dates.",
         "Click Check again here.",
     }},
    {"BANK_LEDGER_NOT_BANK", BLOCKER,
     "“{ledger}” is not a bank ledger",
     "It sits under “{group}”. Statement lines are posted with bank details, which Tally only accepts on a ledger under Bank Accounts, Bank OD A/c or Bank OCC A/c.",
     {
         "Pick the correct bank ledger in “Bank ledger” above,",
         "or move this one: in TallyPrime press Alt+G → Alter Ledger → “{ledger}” → set Under to Bank Accounts → Ctrl+A.",
         "Click Check again.",
     }},
    {"BANK_LEDGER_IS_PARTICULARS", BLOCKER,
     "Rows with the bank ledger on both sides: {count}",
     "These rows have “{ledger}” as their ledger too. A voucher can't debit and credit the same ledger.",
     {
         "Change the Ledger of those rows to the other party — or untick them.",
         "Then send again.",
     }},
    {"LEDGER_WILL_BE_CREATED", INFO,
     "Ledgers to create before the vouchers: {count}",
     "The company has no ledgers of these names yet: {names}. Send lists them with a group each and creates them only when you confirm.",
     {}},
    {"LEDGER_MISSING", BLOCKER,
     "Ledger “{ledger}” does not exist in Tally",
     "Tally rejected vouchers that post to “{ledger}” because the company has no ledger with that name.",
     {
         "Choose an existing ledger for those rows in the Ledger column, or use “+ Create new ledger…”.",
         "Or create it in TallyPrime: Alt+G → Create Ledger.",
         "Then send again.",
     }},
    {"GROUP_MISSING", BLOCKER,
     "Group “{group}” does not exist in Tally",
     "New ledgers are created under “{group}”, and this company doesn't have that group.",
     {
         "In TallyPrime press Alt+G → Create Group, name it “{group}”,",
         "or create the missing ledgers yourself under a group of your choice.",
         "Click Check again.",
     }},
    {"VOUCHER_TYPE_MISSING", BLOCKER,
     "Voucher type “{vtype}” does not exist in Tally",
     "Rows using it: {count}. The company has no voucher type with that name.",
     {
         "Choose Payment, Receipt, Contra or Journal for those rows,",
         "or use “+ New voucher type…” in the grid,",
         "or create it in TallyPrime: Alt+G → Create Voucher Type.",
         "Then send again.",
     }},
    {"VOUCHER_NUMBER_DUPLICATE", BLOCKER,
     "Tally rejected a duplicate voucher number",
     "The voucher type is set to prevent duplicate numbers, and a number Tally generated already exists.",
     {
         "In TallyPrime press Alt+G → Alter Voucher Type → choose the type.",
         "Set “Method of voucher numbering” to Automatic, or turn off preventing duplicates.",
         "Press Ctrl+A, then send again.",
     }},
    {"AMOUNT_MISMATCH", BLOCKER,
     "Tally found debit and credit totals that don't match",
     "One or more vouchers didn't balance when Tally checked them.",
     {
         "Check the Amount column for those rows — an amount edited to 0, blank or text will do this.",
         "Fix or untick the rows, then send again.",
     }},
    {"ZERO_AMOUNT", WARNING,
     "Rows left out for having no amount: {count}",
     "A voucher needs an amount greater than zero.",
     {
         "Enter the amount for those rows if they're real, then send again.",
     }},
    {"TEXT_CLEANED", INFO,
     "Narrations cleaned of characters Tally can't read: {count}",
     "The statement contained characters Tally can't read. They were removed from the narration; nothing visible changed.",
     {}},
    {"PARTIAL_IMPORT", WARNING,
     "{landed} of {sent} vouchers got into Tally before it stopped",
     "Those {landed} are now marked as sent, so they won't be sent twice. The other {rest} did not get in.",
     {
         "Fix the problem shown above.",
         "Send again — only the {rest} that are missing will go.",
     }},
    {"NOTHING_LANDED", INFO,
     "Nothing was imported",
     "Tally stopped before saving any of these vouchers, so it's safe to send them again once the problem is fixed.",
     {}},
    {"IMPORT_UNVERIFIED", WARNING,
     "Can't confirm yet what reached Tally",
     "Tally stopped mid-import, or its answer to the check could not be trusted, so these {sent} vouchers are not confirmed yet — the connector checks before sending anything again, automatically as soon as Tally answers.",
     {
         "Get TallyPrime working again using the steps above.",
         "Click Check again — the check happens before you can send.",
     }},
    {"TALLY_REJECTED", BLOCKER,
     "Vouchers Tally rejected: {count}",
     "Tally gave this reason: “{detail}”.",
     {
         "Read Tally's reason above and correct those rows.",
         "If the reason isn't clear, click “Copy details” and send it to support.",
         "Then send again — vouchers that did get in won't be sent twice.",
     }},
    {"TALLY_REJECTED_NO_REASON", BLOCKER,
     "Vouchers Tally rejected: {count}",
     "TallyPrime did not say why. It writes the reason to its own import log, Tally.imp, in the folder where TallyPrime is installed.",
     {
         "Open Tally.imp from TallyPrime's folder in Notepad and read its last lines.",
         "Correct those rows.",
         "Send again — vouchers that did get in won't be sent twice.",
     }},
    {"REPLY_UNREADABLE", BLOCKER,
     "Tally's reply could not be read",
     "TallyPrime answered the send, but its reply could not be read (what came back is described below), so the send stopped there. The connector read the books back: what did get in is marked as sent and won't be sent twice.",
     {
         "Switch to TallyPrime and check for any message on screen.",
         "Click Check again — vouchers that did get in won't be sent twice.",
         "If it keeps happening, click “Copy details” and send it to support.",
     }},
    {"LEDGERS_NOT_CREATED", BLOCKER,
     "New ledgers Tally created: {made} of {asked}",
     "TallyPrime did not create all the ledgers this statement needs and gave no reason, so no voucher was sent. It writes the reason to its own import log, Tally.imp, in the folder where TallyPrime is installed.",
     {
         "Open Tally.imp from TallyPrime's folder in Notepad and read its last lines.",
         "Create the missing ledgers in TallyPrime, or fix what the log names.",
         "Click Check again.",
     }},
    {"LEDGERS_UNCONFIRMED", BLOCKER,
     "Tally's reply about the new ledgers could not be read",
     "TallyPrime answered the request to create the ledgers this statement needs, but its reply could not be read (what came back is described below), so it is not known which were created and no voucher was sent.",
     {
         "Switch to TallyPrime and check for any message on screen.",
         "Click Check again — ledgers that already exist won't be created twice.",
     }},
    {"DAYBOOK_NOT_CHECKED", BLOCKER,
     "Duplicates could not be checked",
     "The connector asked TallyPrime for the vouchers already in its books on these dates and got no answer it can trust (TallyPrime's words are below). Sending now could post vouchers that are already there, so nothing was sent.",
     {
         "Make sure the company is open in TallyPrime and nothing is waiting on its screen.",
         "Click Check again.",
         "Only if you are sure these rows are not in Tally yet: choose “Send without the Day Book check” — rows this connector sent before are still left out.",
     }},
    {"DAYBOOK_CHECK_SKIPPED", WARNING,
     "Sent without the Day Book check",
     "You chose to send although TallyPrime did not answer the Day Book read (its words are below). Rows this connector sent before were left out; vouchers entered in Tally by hand were not looked for.",
     {
         "If vouchers for these dates were entered in TallyPrime by hand, look for them in its Day Book.",
     }},
    {"MASTERS_NOT_READ", BLOCKER,
     "Tally's {list} could not be read",
     "TallyPrime did not answer the request for its {list} (its words are below). Without them the connector can't tell what exists and would plan to create what you already have, so nothing was sent.",
     {
         "Make sure the company is open in TallyPrime and nothing is waiting on its screen.",
         "Click Check again.",
     }},
    {"UNKNOWN", BLOCKER,
     "Tally reported a problem",
     "{detail}",
     {
         "Switch to TallyPrime and check for any message on screen.",
         "Click Check again.",
         "If it keeps happening, click “Copy details” and send it to support.",
     }},
  };
}

void replace_all(std::string& text, std::string_view marker, const std::string& value) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
    text.replace(at, marker.size(), value);
}

std::vector<CatalogueEntry> build_catalogue() {
  auto entries = catalogue_texts();
  const std::string site = host_of(build::SITE_URL);
  const std::string maker = build::TALLY_MAKER_SITE;
  auto resolve = [&](std::string& text) {
    replace_all(text, "@SITE_HOST@", site);
    replace_all(text, "@TALLY_MAKER_SITE@", maker);
  };
  for (auto& e : entries) {
    resolve(e.title);
    resolve(e.why);
    for (auto& s : e.steps) resolve(s);
  }
  return entries;
}

// The entries in the order of the codes, each at its code's position: a code without texts keeps
// empty ones, which the catalogue's test names.
std::vector<CatalogueEntry> in_code_order(std::vector<CatalogueEntry> texts) {
  std::vector<CatalogueEntry> table;
  for (size_t i = 0; i < CODE_COUNT; ++i) table.push_back({static_cast<Code>(i), INFO, "", "", {}});
  for (auto& e : texts) table[e.code.index()] = std::move(e);
  return table;
}

const std::vector<CatalogueEntry>& entries() {
  static const std::vector<CatalogueEntry> table = in_code_order(build_catalogue());
  return table;
}

}  // namespace

const CatalogueEntry* Catalogue::begin() const { return entries().data(); }
const CatalogueEntry* Catalogue::end() const { return entries().data() + entries().size(); }
size_t Catalogue::size() const { return entries().size(); }

const CatalogueEntry* Catalogue::find(std::string_view code) const {
  for (const auto& e : entries())
    if (e.code.name() == code) return &e;
  return nullptr;
}

}  // namespace ov::diagnosis
