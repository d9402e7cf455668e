#include "bridge/routes/undo_reply.h"

#include "bridge/routes/book_json.h"
#include "bridge/routes/books_surroundings.h"
#include "bridge/routes/route_helpers.h"
#include "jobs/undo.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

// "Deleted 2 of 3 vouchers from Tally.", or in a dry run "Would delete …".
std::string vouchers_message(bool dry_run, size_t gone, size_t total) {
  return std::string(dry_run ? "Would delete " : "Deleted ") + std::to_string(gone) + " of " +
         util::count_of(static_cast<long long>(total), "voucher", "vouchers") + " from Tally.";
}

// Words with the full stop a sentence ends with.
std::string sentence(std::string words) {
  while (!words.empty() && (words.back() == ' ' || words.back() == '\n')) words.pop_back();
  if (!words.empty() && words.back() != '.' && words.back() != '!' && words.back() != '?') words += '.';
  return words;
}

// Why a ledger the import created stays (or what became of it), for the user; "" when it
// goes or went.
std::string ledger_reason(const jobs::LedgerOutcome& l) {
  using jobs::LedgerFate;
  switch (l.fate) {
    case LedgerFate::deletable:
    case LedgerFate::deleted: return "";
    case LedgerFate::not_chosen: return "Kept, as you chose.";
    case LedgerFate::in_use:
      return "Kept: " + util::count_of(l.vouchers, "voucher", "vouchers") + " in Tally still " +
             (l.vouchers == 1 ? "uses" : "use") + " it.";
    case LedgerFate::opening_balance: return "Kept: it has an opening balance in Tally.";
    case LedgerFate::unknown:
      return "Kept: the connector could not tell whether anything else uses it. " + sentence(l.tally_words);
    case LedgerFate::refused:
      return l.tally_words.empty() ? "Kept: Tally did not delete it. " + std::string(tally::TALLY_GAVE_NO_REASON)
                                   : "Kept: Tally did not delete it: " + sentence(l.tally_words);
    case LedgerFate::still_listed: return "Kept: Tally answered that it deleted it, yet still lists it.";
    case LedgerFate::unverified:
      return "Tally was asked to delete it, but its ledgers could not be read back to check. " +
             sentence(l.tally_words) + " Look for it in Tally.";
    case LedgerFate::absent: return "Tally no longer has a ledger of this name.";
  }
  return "";
}

const char* fate_name(jobs::LedgerFate fate) {
  using jobs::LedgerFate;
  switch (fate) {
    case LedgerFate::deletable: return "deletable";
    case LedgerFate::deleted: return "deleted";
    case LedgerFate::absent: return "absent";
    case LedgerFate::unverified: return "unverified";
    default: return "kept";
  }
}

Json ledgers_json(const std::vector<jobs::LedgerOutcome>& ledgers) {
  Json out = Json::array();
  for (const jobs::LedgerOutcome& l : ledgers)
    out.push_back(Json{{"name", l.name}, {"fate", fate_name(l.fate)}, {"reason", ledger_reason(l)}});
  return out;
}

// What became of the ledgers the import created, when Tally still had any: "Deleted the ledger
// “X” the import created.", "Kept the ledger “X” …", "Deleted 2 of the 3 ledgers …"; "" else.
std::string ledgers_message(const std::vector<jobs::LedgerOutcome>& ledgers) {
  std::vector<const jobs::LedgerOutcome*> there;
  long long deleted = 0;
  for (const jobs::LedgerOutcome& l : ledgers) {
    if (l.fate == jobs::LedgerFate::absent) continue;
    there.push_back(&l);
    deleted += l.fate == jobs::LedgerFate::deleted;
  }
  if (there.empty()) return "";
  if (there.size() == 1) {
    const std::string named = " the ledger \u201c" + there[0]->name + "\u201d the import created.";
    if (there[0]->fate == jobs::LedgerFate::unverified) return " Tally may have deleted" + named;
    return (deleted ? " Deleted" : " Kept") + named;
  }
  return " Deleted " + std::to_string(deleted) + " of the " + std::to_string(there.size()) +
         " ledgers the import created.";
}

Json undo_json(const UndoRequest& request, const jobs::UndoOutcome& outcome) {
  Json gone = Json::array(), left = Json::array();
  for (const books::UndoneVoucher& u : outcome.vouchers) {
    Json v = book_voucher_json(u.voucher);
    if (u.gone) {
      gone.push_back(std::move(v));
    } else {
      v["error"] = u.error;
      left.push_back(std::move(v));
    }
  }
  Json out{{"dryRun", request.dry_run},
           {"stamp", request.stamp},
           {request.dry_run ? "wouldDelete" : "deleted", gone},
           {"left", left},
           {"ledgers", ledgers_json(outcome.ledgers)}};
  // The records are forgotten in memory either way; the next save that succeeds writes that.
  if (!outcome.saved) out["storeError"] = outcome.saved.error();
  return out;
}

}  // namespace

Reply import_undo_reply(Call& call, const UndoRequest& request) {
  BridgeBooksSurroundings around(call.state(), call.busy_section());
  const jobs::UndoOutcome outcome =
      jobs::undo_import(call.state().store(), around, {request.stamp, request.dry_run, request.delete_ledgers});
  if (outcome.refused) {
    switch (*outcome.refused) {
      case jobs::UndoRefusal::no_import: return Reply::failure(400, "Choose an import to undo.");
      case jobs::UndoRefusal::unreachable: return not_reachable();
      case jobs::UndoRefusal::not_in_book: return Reply::failure(404, "That import is not in this connector's book.");
    }
  }
  Json out = undo_json(request, outcome);
  const size_t gone = outcome.gone();
  if (gone == 0 && outcome.gateway_error) return Reply::failure(502, *outcome.gateway_error, out);
  out["message"] = vouchers_message(request.dry_run, gone, outcome.vouchers.size()) +
                   (request.dry_run ? "" : ledgers_message(outcome.ledgers));
  return Reply::ok(out);
}

}  // namespace ov::bridge
