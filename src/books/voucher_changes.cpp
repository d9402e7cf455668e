#include "books/voucher_changes.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "books/dates.h"
#include "books/voucher_checks.h"
#include "tally/envelopes.h"
#include "tally/exported_voucher.h"
#include "tally/register_reading.h"
#include "tally/tally_client.h"
#include "tally/xml_escape.h"
#include "util/text.h"

namespace ov::books {
namespace {

using tally::ExportedVoucher;
using tally::RegisterReading;
using tally::VoucherAlteration;

// The texts of the results, as the window shows them.
const std::string kNoDate = "This row has no date.";
const std::string kNotOnDate = "That voucher is no longer in Tally on this date.";
const std::string kCopyRemoved =
    "Tally made a copy of this voucher instead of changing it; the connector removed the copy.";
const std::string kTwice =
    "Tally holds this voucher twice under one ID. Remove the extra copy in TallyPrime, then try again.";
const std::string kChangedByHand =
    "This voucher was changed in TallyPrime since the connector sent it (its amount, date or ledgers differ), so "
    "it was left alone.";
const std::string kNoLongerReturned = "Tally no longer returns this voucher.";
const std::string kNotDeleted = "Tally did not delete this voucher.";
const std::string kNotConfirmed =
    "The change is not confirmed yet: look at the voucher in TallyPrime, or try again once Tally answers.";

std::string copies_held(size_t copies) {
  return "Tally now holds " + std::to_string(copies) + " copies of this voucher. Check them in TallyPrime.";
}

// One change that passed the first tests, with what the first reading showed.
struct Plan {
  size_t index = 0;
  const VoucherChange* change = nullptr;
  std::string vtype;    // VOUCHERTYPENAME as first read
  ChangeTarget target;  // its date, bankers' dates and particulars
  bool first_pass = false;
  bool second_pass = false;
  bool settled = false;  // has its outcome
};

// The one voucher of `copies` that stands on `date`, when there is one (the last when several do).
std::optional<ExportedVoucher> on_date(const std::vector<ExportedVoucher>& copies, const std::string& date) {
  std::optional<ExportedVoucher> found;
  for (const ExportedVoucher& v : copies)
    if (v.date() == date) found = v;
  return found;
}

// A register read that gave no answer (a refusal, an unreadable reply): what it read cannot
// say whether a change landed, so the changes still open stay unconfirmed, as after a failed
// request.
class NoAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SpanWork {
 public:
  SpanWork(tally::TallyClient& client, const std::vector<VoucherChange>& changes, const std::vector<size_t>& members,
           ChangeRun& run, bool dry_run)
      : client_(client), changes_(changes), members_(members), run_(run), dry_run_(dry_run) {
    for (size_t i : members_) {
      widen(changes_[i].date);
      if (changes_[i].new_date) widen(*changes_[i].new_date);
    }
  }

  // Throws TallyError or NoAnswer; what was settled before stays settled.
  void run() {
    before_ = read_span();
    for (size_t i : members_) test(i);
    if (plans_.empty() || dry_run_) {
      for (Plan& p : plans_) settle(p, true, "");
      return;
    }
    confirm_recorded();
    const bool first = first_pass();
    second_pass(first);
    RegisterReading last = read_span();
    if (remove_copies(last)) last = read_span();
    for (Plan& p : plans_)
      if (!p.settled) verify(p, last);
  }

  // After a gateway failure: every unsettled change fails with `message`, and one whose
  // bankers' date may have been cleared in the first pass says what it was.
  void fail_unsettled(const std::string& message) {
    for (size_t i : members_) {
      ChangeOutcome& out = run_.outcomes[i];
      if (out.ok || !out.error.empty()) continue;
      out.error = message + lost_dates_note(i);
    }
  }

 private:
  void widen(const std::string& date) {
    if (from_.empty() || date < from_) from_ = date;
    if (to_.empty() || date > to_) to_ = date;
  }

  ChangeOutcome& outcome(size_t i) { return run_.outcomes[i]; }

  RegisterReading read_span() {
    tally::Outcome<RegisterReading> read = client_.register_vouchers(from_, to_);
    switch (read.kind()) {
      case tally::ReplyKind::answer: return std::move(read).answer();
      case tally::ReplyKind::refused:
      case tally::ReplyKind::unreadable: throw NoAnswer(tally::no_answer_text(read) + " " + kNotConfirmed);
    }
    throw NoAnswer(kNotConfirmed);
  }

  void refuse(size_t i, std::string message, bool not_found = false) {
    outcome(i).error = std::move(message);
    outcome(i).not_found = not_found;
  }

  void settle(Plan& p, bool ok, std::string error) {
    ChangeOutcome& out = outcome(p.index);
    out.ok = ok;
    out.error = ok ? "" : std::move(error);
    if (ok) {
      out.narration = p.target.narration.value_or("");
      out.voucher_type = p.change->voucher_type.value_or("");
      out.date = p.target.date;
    }
    p.settled = true;
  }

  std::string lost_dates_note(size_t i) const {
    auto it = cleared_.find(i);
    if (it == cleared_.end()) return "";
    std::string note;
    for (const auto& [bank, date] : it->second)
      note += " The bank date on " + bank + " was " + display_date(date) +
              " before this change and may now be empty in TallyPrime; set it again once Tally answers.";
    return note;
  }

  // The first tests of one change against the first reading; a plan when it passes.
  void test(size_t i) {
    const VoucherChange& c = changes_[i];
    const std::vector<ExportedVoucher> copies = before_.with_remote_id(c.remote_id);
    const std::optional<ExportedVoucher> voucher = on_date(copies, c.date);
    if (c.remote_id.empty() || !voucher) return refuse(i, kNotOnDate, true);
    if (copies.size() > 1) return refuse(i, kTwice);
    if (c.recorded && differs_from_record(*voucher, *c.recorded)) return refuse(i, kChangedByHand);

    Plan p;
    p.index = i;
    p.change = &c;
    p.vtype = voucher->voucher_type();
    p.target = change_target(*voucher, c);
    outcome(i).bankers_dates_before = p.target.before;
    if (auto problem = field_problem(*voucher, c, p.target)) return refuse(i, *problem);
    voucher_of_.insert_or_assign(i, *voucher);
    p.first_pass = c.remove || p.target.narration || c.voucher_type || c.ledger || c.new_date;
    for (const BankDate& d : c.bankers_dates) {
      if (!voucher->bankers_date(d.bank)->empty()) p.first_pass = true;
      if (!d.target.empty()) p.second_pass = true;
    }
    plans_.push_back(std::move(p));
  }

  // A voucher the connector means to alter or delete as recorded is read once more right
  // before the post, and copied from that reading: TallyPrime cannot alter on condition, so
  // this keeps a change made by hand while the span was being read from being overwritten.
  void confirm_recorded() {
    if (std::none_of(plans_.begin(), plans_.end(), [](const Plan& p) { return p.change->recorded.has_value(); }))
      return;
    confirm_ = read_span();
    for (Plan& p : plans_) {
      const VoucherChange& c = *p.change;
      if (!c.recorded) continue;
      const std::optional<ExportedVoucher> now = on_date(confirm_.with_remote_id(c.remote_id), c.date);
      if (!now) {
        settle(p, false, kNoLongerReturned);
      } else if (confirm_.count(c.remote_id) > 1) {
        settle(p, false, kTwice);
      } else if (differs_from_record(*now, *c.recorded)) {
        settle(p, false, kChangedByHand);
      } else {
        voucher_of_.insert_or_assign(p.index, *now);
        p.target.before = now->bankers_dates();
      }
    }
  }

  // Clears the bankers' dates about to change and makes every other change. True when it posted.
  bool first_pass() {
    std::string body;
    for (Plan& p : plans_) {
      if (!p.first_pass || p.settled) continue;
      const VoucherChange& c = *p.change;
      outcome(p.index).posted = true;
      if (c.remove) {
        body += tally::voucher_deletion(c.remote_id, c.date, p.vtype);
        continue;
      }
      VoucherAlteration copy = voucher_of_.at(p.index).alteration();
      if (p.target.narration) copy.set_narration(*p.target.narration);
      if (c.voucher_type) copy.set_voucher_type(tally::clean_text(*c.voucher_type));
      if (c.ledger) copy.rename_party_ledger(c.ledger_bank, tally::clean_text(*c.ledger));
      if (c.new_date) copy.move_to_date(*c.new_date);
      for (const BankDate& d : c.bankers_dates) {
        const std::string current = *copy.current().bankers_date(d.bank);
        if (current.empty()) continue;
        cleared_[p.index].emplace_back(d.bank, current);
        copy.set_bankers_date(d.bank, "");
      }
      body += copy.xml();
    }
    if (body.empty()) return false;
    post(body);
    return true;
  }

  // Writes the wanted bankers' dates, on a fresh reading when the first pass changed the books.
  void second_pass(bool first_posted) {
    RegisterReading fresh;
    if (first_posted && std::any_of(plans_.begin(), plans_.end(), [](const Plan& p) { return p.second_pass; }))
      fresh = read_span();
    const RegisterReading& source = first_posted ? fresh : before_;
    std::string body;
    for (Plan& p : plans_) {
      if (!p.second_pass || p.settled) continue;
      const std::vector<ExportedVoucher> found = source.with_remote_id(p.change->remote_id);
      if (found.empty()) {
        settle(p, false, kNoLongerReturned);
        continue;
      }
      VoucherAlteration copy = found.back().alteration();
      for (const BankDate& d : p.change->bankers_dates)
        if (!d.target.empty()) copy.set_bankers_date(d.bank, d.target);
      outcome(p.index).posted = true;
      body += copy.xml();
    }
    if (!body.empty()) post(body);
  }

  void post(const std::string& body) {
    const tally::ImportResult result = client_.import_vouchers(body);
    run_.errors += result.errors;
    run_.line_errors.insert(run_.line_errors.end(), result.line_errors.begin(), result.line_errors.end());
  }

  // Deletes the copies this call made: every posted remote id that TallyPrime now holds more
  // often than before. The importer removes the newest copy first. True when it sent any.
  bool remove_copies(const RegisterReading& after) {
    std::string body;
    for (const Plan& p : plans_) {
      if (!outcome(p.index).posted) continue;
      const std::vector<ExportedVoucher> copies = after.with_remote_id(p.change->remote_id);
      for (size_t extra = 1; extra < copies.size(); ++extra) {
        body += tally::voucher_deletion(p.change->remote_id, copies.back().date(), p.vtype);
        ++outcome(p.index).copies_removed;
        ++run_.copies_removed;
      }
    }
    if (body.empty()) return false;
    post(body);
    return true;
  }

  void verify(Plan& p, const RegisterReading& last) {
    const VoucherChange& c = *p.change;
    const std::vector<ExportedVoucher> found = last.with_remote_id(c.remote_id);
    if (c.remove) return settle(p, found.empty(), kNotDeleted);
    if (found.empty()) return settle(p, false, kNoLongerReturned);
    if (found.size() == 1) outcome(p.index).lines_after = found.front().recon_lines();
    if (found.size() > 1) {
      run_.copies_left += static_cast<int>(found.size()) - 1;
      return settle(p, false, copies_held(found.size()));
    }
    if (auto problem = mismatch(found.front(), c, p.target)) {
      const bool copied = outcome(p.index).copies_removed > 0;
      return settle(p, false, copied ? kCopyRemoved + " " + *problem : *problem);
    }
    settle(p, true, "");
  }

  tally::TallyClient& client_;
  const std::vector<VoucherChange>& changes_;
  const std::vector<size_t>& members_;
  ChangeRun& run_;
  const bool dry_run_;
  std::string from_, to_;  // the dates read: the span and every new date of its changes
  RegisterReading before_;
  RegisterReading confirm_;  // the reading right before the post, for recorded vouchers
  std::vector<Plan> plans_;
  std::map<size_t, ExportedVoucher> voucher_of_;  // change index -> its voucher as last read
  std::map<size_t, std::vector<std::pair<std::string, std::string>>> cleared_;  // bank, old date
};

struct Span {
  long first_day = 0;
  std::vector<size_t> members;
};

// Changes grouped into spans of at most MAX_SPAN_DAYS days, in date order; a change without a
// readable date is settled at once.
std::vector<Span> spans_of(const std::vector<VoucherChange>& changes, ChangeRun& run) {
  std::vector<size_t> order;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (is_calendar_date(changes[i].date)) {
      order.push_back(i);
    } else {
      run.outcomes[i].error = util::trim(changes[i].date).empty() ? kNoDate : kNotOnDate;
      run.outcomes[i].not_found = !util::trim(changes[i].date).empty();
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return changes[a].date < changes[b].date; });
  std::vector<Span> spans;
  for (size_t i : order) {
    const long day = day_number(changes[i].date);
    if (spans.empty() || day - spans.back().first_day >= MAX_SPAN_DAYS) spans.push_back({day, {}});
    spans.back().members.push_back(i);
  }
  return spans;
}

}  // namespace

ChangeRun apply_changes(tally::TallyClient& client, const std::vector<VoucherChange>& changes, bool dry_run) {
  ChangeRun run;
  run.outcomes.resize(changes.size());
  const std::vector<Span> spans = spans_of(changes, run);
  for (size_t s = 0; s < spans.size(); ++s) {
    SpanWork work(client, changes, spans[s].members, run, dry_run);
    std::string failure;
    try {
      work.run();
    } catch (const tally::TallyError& error) {
      failure = error.what();
    } catch (const NoAnswer& error) {
      failure = error.what();
    }
    if (failure.empty()) continue;
    run.gateway_error = failure;
    work.fail_unsettled(failure);
    for (size_t later = s + 1; later < spans.size(); ++later)
      for (size_t i : spans[later].members) run.outcomes[i].error = failure;
    break;
  }
  return run;
}

}  // namespace ov::books
