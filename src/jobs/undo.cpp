#include "jobs/undo.h"

#include <algorithm>
#include <set>

#include "books/ledger_use.h"
#include "util/text.h"

namespace ov::jobs {
namespace {

// The whole of TallyPrime's books, as far as any company's dates reach.
constexpr const char* kBooksFrom = "20000101";
constexpr const char* kBooksTo = "20991231";

std::string name_key(std::string_view name) { return util::to_lower_ascii(util::trim(name)); }

// The company's voucher records of one import, as the books library reads them.
std::vector<books::BookVoucher> records_of_import(app::Store& store, const std::string& company,
                                                  const std::string& stamp) {
  std::vector<books::BookVoucher> records;
  for (const app::VoucherRecord& record : store.vouchers(company)) {
    books::BookVoucher v = books::book_voucher(record);
    if (books::import_stamp(v.remote_id) == stamp) records.push_back(std::move(v));
  }
  return records;
}

// The records and statement fingerprints of the vouchers no longer in TallyPrime go, in one
// save. They are forgotten in memory even when the save fails; the next save writes that.
app::SaveStatus forget_gone(app::Store& store, const std::string& company,
                            const std::vector<books::UndoneVoucher>& vouchers) {
  std::vector<std::string> ids, fingerprints;
  for (const books::UndoneVoucher& u : vouchers) {
    if (!u.gone) continue;
    ids.push_back(u.voucher.remote_id);
    fingerprints.push_back(u.voucher.fingerprint);
  }
  if (ids.empty()) return {};
  return store.forget_sent(company, ids, fingerprints);
}

const tally::LedgerEntry* listed_as(const std::vector<tally::LedgerEntry>& listed, const std::string& name) {
  auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& l) { return name_key(l.name) == name_key(name); });
  return it == listed.end() ? nullptr : &*it;
}

// TallyPrime's reason for not deleting, "" when it gave none.
std::string refusal_words(const tally::ImportResult& reply) {
  for (const std::string& line : reply.line_errors)
    if (!util::trim(line).empty()) return line;
  return reply.reply == tally::ReplyKind::answer ? "" : reply.reason;
}

// The ledger half of an undo, over the outcomes of the ledgers the import created (one each,
// in recorded order, all `unknown` until something is known).
class LedgerUndo {
 public:
  LedgerUndo(BooksSurroundings& around, tally::TallyClient& client, const UndoInput& input,
             std::vector<LedgerOutcome>& ledgers)
      : around_(around), client_(client), input_(input), ledgers_(ledgers) {}

  // Decides each ledger's fate from TallyPrime's ledgers and its whole books; `leaving_out`:
  // the vouchers that do not count as users (a dry run's vouchers about to go).
  void decide(const std::set<std::string>& leaving_out) {
    const tally::Outcome<std::vector<tally::LedgerEntry>> listed = around_.ledgers_now(client_);
    if (!listed.answered()) return keep_undecided(tally::no_answer_text(listed));
    std::vector<std::string> present;
    for (LedgerOutcome& l : ledgers_) {
      const tally::LedgerEntry* entry = listed_as(listed.answer(), l.name);
      if (!entry) {
        l.fate = LedgerFate::absent;
        continue;
      }
      l.name = entry->name;
      if (entry->opening_balance != 0.0) l.fate = LedgerFate::opening_balance;
      else present.push_back(l.name);
    }
    if (present.empty()) return;
    const tally::Outcome<tally::RegisterReading> books = client_.register_vouchers(kBooksFrom, kBooksTo);
    if (!books.answered()) return keep_undecided(tally::no_answer_text(books));
    const std::map<std::string, int> users = books::vouchers_using(books.answer(), present, leaving_out);
    for (LedgerOutcome& l : ledgers_) {
      auto it = users.find(l.name);
      if (l.fate != LedgerFate::unknown || it == users.end()) continue;
      l.vouchers = it->second;
      l.fate = it->second > 0                        ? LedgerFate::in_use
               : input_.dry_run || chosen(l.name) ? LedgerFate::deletable
                                                   : LedgerFate::not_chosen;
    }
  }

  // Deletes the deletable ledgers one by one, then reads TallyPrime's ledgers back: only a
  // ledger no longer listed counts as deleted. A transport failure stops the deleting: a
  // gateway that does not answer one write is not sent the next.
  void delete_chosen() {
    std::vector<LedgerOutcome*> asked;
    std::optional<std::string> broke;
    for (LedgerOutcome& l : ledgers_) {
      if (l.fate != LedgerFate::deletable) continue;
      if (broke) {
        l.fate = LedgerFate::unknown;
        l.tally_words = *broke;
        continue;
      }
      asked.push_back(&l);
      try {
        const tally::ImportResult reply = client_.delete_ledger(l.name);
        l.fate = reply.deleted > 0 ? LedgerFate::still_listed : LedgerFate::refused;
        l.tally_words = refusal_words(reply);
      } catch (const tally::TallyError& error) {
        broke = error.what();
        l.fate = LedgerFate::unverified;
        l.tally_words = *broke;
      }
    }
    if (asked.empty()) return;
    const tally::Outcome<std::vector<tally::LedgerEntry>> after = around_.ledgers_now(client_);
    for (LedgerOutcome* l : asked) {
      if (after.answered() && !listed_as(after.answer(), l->name)) {
        l->fate = LedgerFate::deleted;
        l->tally_words.clear();
      } else if (after.answered() && l->fate == LedgerFate::unverified) {
        l->fate = LedgerFate::refused;  // still there: the write that broke off did not take
      } else if (!after.answered() && l->fate != LedgerFate::unverified) {
        l->fate = LedgerFate::unverified;
        l->tally_words = tally::no_answer_text(after);
      }
    }
  }

  // After a transport failure: every ledger not decided yet (or whose deletion was asked) is
  // kept, or unverified, with the failure's words.
  void failed(const std::string& words) {
    for (LedgerOutcome& l : ledgers_) {
      if (l.fate == LedgerFate::unknown || l.fate == LedgerFate::deletable) {
        l.fate = LedgerFate::unknown;
        l.tally_words = words;
      } else if (l.fate == LedgerFate::still_listed || l.fate == LedgerFate::refused) {
        l.fate = LedgerFate::unverified;
        l.tally_words = words;
      }
    }
  }

  void keep_undecided(const std::string& words) {
    for (LedgerOutcome& l : ledgers_)
      if (l.fate == LedgerFate::unknown) l.tally_words = words;
  }

 private:
  bool chosen(const std::string& name) const {
    return std::any_of(input_.delete_ledgers.begin(), input_.delete_ledgers.end(),
                       [&](const std::string& n) { return name_key(n) == name_key(name); });
  }

  BooksSurroundings& around_;
  tally::TallyClient& client_;
  const UndoInput& input_;
  std::vector<LedgerOutcome>& ledgers_;
};

std::vector<LedgerOutcome> undo_ledgers(BooksSurroundings& around, tally::TallyClient& client, const UndoInput& input,
                                        const UndoOutcome& so_far, const std::vector<std::string>& created) {
  std::vector<LedgerOutcome> ledgers;
  for (const std::string& name : created) ledgers.push_back({name, LedgerFate::unknown, 0, ""});
  if (ledgers.empty()) return ledgers;
  LedgerUndo undo(around, client, input, ledgers);
  // TallyPrime stopped answering while the vouchers went: nothing is known of what uses them.
  if (so_far.gateway_error) {
    undo.keep_undecided(*so_far.gateway_error);
    return ledgers;
  }
  std::set<std::string> leaving_out;
  if (input.dry_run)
    for (const books::UndoneVoucher& u : so_far.vouchers)
      if (u.gone) leaving_out.insert(u.voucher.remote_id);
  try {
    undo.decide(leaving_out);
    if (!input.dry_run) undo.delete_chosen();
  } catch (const tally::TallyError& error) {
    undo.failed(error.what());
  }
  return ledgers;
}

// The record of the import's ledgers keeps those still in TallyPrime, for another undo of the
// vouchers left; once none of its vouchers is recorded, the import is forgotten with them.
app::SaveStatus record_ledgers_left(app::Store& store, const UndoInput& input, const UndoOutcome& outcome,
                                    const std::vector<std::string>& created) {
  std::vector<std::string> left;
  if (outcome.gone() < outcome.vouchers.size())
    for (size_t i = 0; i < created.size(); ++i)
      if (outcome.ledgers[i].fate != LedgerFate::deleted && outcome.ledgers[i].fate != LedgerFate::absent)
        left.push_back(created[i]);
  return store.set_created_ledgers(outcome.company, input.stamp, left);
}

}  // namespace

size_t UndoOutcome::gone() const {
  return static_cast<size_t>(std::count_if(vouchers.begin(), vouchers.end(), [](const auto& u) { return u.gone; }));
}

bool UndoOutcome::ledgers_touched() const {
  return std::any_of(ledgers.begin(), ledgers.end(), [](const LedgerOutcome& l) {
    return l.fate == LedgerFate::deleted || l.fate == LedgerFate::refused || l.fate == LedgerFate::still_listed ||
           l.fate == LedgerFate::unverified;
  });
}

UndoOutcome undo_import(app::Store& store, BooksSurroundings& around, const UndoInput& input) {
  UndoOutcome outcome;
  if (books::import_stamp(input.stamp + "-") != input.stamp) {
    outcome.refused = UndoRefusal::no_import;
    return outcome;
  }
  std::vector<std::string> created;
  around.holding_tally([&] {
    const std::optional<std::string> company = around.reach();
    if (!company) {
      outcome.refused = UndoRefusal::unreachable;
      return;
    }
    outcome.company = *company;
    const std::vector<books::BookVoucher> records = records_of_import(store, *company, input.stamp);
    if (records.empty()) {
      outcome.refused = UndoRefusal::not_in_book;
      return;
    }
    tally::TallyClient client = around.client_for(*company);
    books::UndoRun run = books::undo_import(client, records, input.dry_run);
    outcome.vouchers = std::move(run.vouchers);
    outcome.gateway_error = std::move(run.gateway_error);
    created = store.created_ledgers(*company, input.stamp);
    outcome.ledgers = undo_ledgers(around, client, input, outcome, created);
  });
  if (outcome.refused || input.dry_run) return outcome;
  outcome.saved = forget_gone(store, outcome.company, outcome.vouchers);
  const app::SaveStatus ledgers_saved = record_ledgers_left(store, input, outcome, created);
  if (outcome.saved) outcome.saved = ledgers_saved;
  around.books_changed();
  if (outcome.ledgers_touched()) around.ledgers_changed();
  return outcome;
}

}  // namespace ov::jobs
