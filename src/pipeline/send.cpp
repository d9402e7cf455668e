#include "pipeline/send.h"

#include <algorithm>

#include "diagnosis/classify.h"
#include "diagnosis/tally_health.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/progress.h"
#include "pipeline/send_records.h"
#include "pipeline/text_fold.h"

namespace ov::pipeline {
namespace {

using diagnosis::Issue;
using diagnosis::issue;

void append(std::vector<Issue>& to, std::vector<Issue> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

Issue unverified(size_t sent, std::string detail = "") {
  return issue("IMPORT_UNVERIFIED", {.params = {{"sent", sent}}, .detail = std::move(detail)});
}

std::vector<std::string> remote_ids_of(const std::vector<app::ParkedRecord>& records) {
  std::vector<std::string> ids;
  ids.reserve(records.size());
  for (const auto& record : records) ids.push_back(record.remote_id);
  return ids;
}

// The records among `records` whose remote id TallyPrime holds, asked for the range of their
// dates; no answer when TallyPrime refused the read or its reply could not be read. Throws
// TallyError when TallyPrime cannot be asked.
tally::Outcome<std::vector<app::ParkedRecord>> landed_records(tally::TallyClient& client,
                                                              const std::vector<app::ParkedRecord>& records) {
  std::string first, last;
  for (const auto& record : records) {
    const std::string& date = record.date;
    if (date.empty()) continue;
    if (first.empty() || date < first) first = date;
    if (last.empty() || date > last) last = date;
  }
  if (first.empty()) return std::vector<app::ParkedRecord>{};
  return client.remote_ids_between(first, last).then([&](const tally::RemoteIdCounts& held) {
    std::vector<app::ParkedRecord> landed;
    for (const auto& record : records) {
      const std::string& id = record.remote_id;
      auto it = held.find(id);
      if (!id.empty() && it != held.end() && it->second > 0) landed.push_back(record);
    }
    return landed;
  });
}

// Posts one request of the send and keeps its copies; the reply copy of a failed request says why.
tally::ImportResult post_and_keep(tally::TallyClient& client, const SendSetting& setting, const std::string& label,
                                  const std::string& xml) {
  try {
    tally::ImportResult reply = client.import_data(xml);
    keep(setting.diagnostics, setting.clock, label, xml, reply.raw);
    return reply;
  } catch (const tally::TallyError& error) {
    keep(setting.diagnostics, setting.clock, label, xml, failed_reply(error));
    throw;
  }
}

// TallyPrime answered with every voucher of the batch in the books: created, or (a Create
// whose remote id it already held) altered in place, and nothing refused.
bool is_clean(const tally::ImportResult& reply, size_t batch_size) {
  return reply.reply == tally::ReplyKind::answer && reply.created + reply.altered == static_cast<int>(batch_size) &&
         reply.errors == 0 && reply.exceptions == 0 && reply.line_errors.empty();
}

// TallyPrime's own words for what it refused: its line errors, else the words of a refusal of
// the whole request; none when it gave none.
std::vector<std::string> tally_reasons(const tally::ImportResult& reply) {
  if (!reply.line_errors.empty()) return reply.line_errors;
  if (reply.reply == tally::ReplyKind::refused && !reply.reason.empty()) return {reply.reason};
  return {};
}

// The issues for `count` vouchers TallyPrime did not take: its reasons classified, or, when it
// gave none, one that says so and where TallyPrime wrote them.
std::vector<Issue> rejection_issues(const tally::ImportResult& reply, size_t count) {
  std::vector<Issue> reasons = diagnosis::classify_line_errors(tally_reasons(reply));
  if (reasons.empty()) reasons.push_back(issue("TALLY_REJECTED_NO_REASON", {.params = {{"count", count}}}));
  return reasons;
}

// Posts the ledger masters; false (with the issues in `result`) when the send must stop: a
// failed request, a refusal, or fewer ledgers created than asked for.
bool create_ledgers(tally::TallyClient& client, const SendSetting& setting, const MastersRequest& masters,
                    const std::optional<std::vector<std::uint32_t>>& pids_before, SendResult& result,
                    ProgressRecord* progress) {
  report(progress, STAGE_CREATING_LEDGERS);
  tally::ImportResult reply;
  try {
    reply = post_and_keep(client, setting, "masters", masters.xml);
  } catch (const tally::TallyError& error) {
    result.issues.push_back(explain_failure(error, setting.clock, true, pids_before, client.port()));
    return false;
  }
  result.ledgers_created = reply.created;
  if (is_clean(reply, static_cast<size_t>(masters.ledgers))) return true;
  const int made = reply.created + reply.altered;
  std::vector<Issue> reasons = diagnosis::classify_line_errors(tally_reasons(reply));
  // An unreadable reply says nothing of what was made: it is not a refusal without a reason.
  if (reasons.empty() && reply.reply == tally::ReplyKind::unreadable)
    reasons.push_back(issue("LEDGERS_UNCONFIRMED", {.detail = tally::unreadable_text({reply.reason})}));
  if (reasons.empty())
    reasons.push_back(issue("LEDGERS_NOT_CREATED",
                            {.params = {{"made", made < 0 ? 0 : made}, {"asked", masters.ledgers}}}));
  append(result.issues, std::move(reasons));
  return false;
}

}  // namespace

Json SendResult::to_json() const {
  Json list = Json::array();
  for (const auto& i : issues) list.push_back(i.to_json());
  return Json{{"created", created},       {"sent", sent},       {"unconfirmed", unconfirmed},
              {"ledgersCreated", ledgers_created}, {"issues", list}, {"stopped", stopped},
              {"batches", batches},       {"batchesTotal", batches_total}};
}

Issue explain_failure(const tally::TallyError& error, const util::Clock& clock, bool during_import,
                      const std::optional<std::vector<std::uint32_t>>& pids_before, std::optional<int> port) {
  const diagnosis::ProbeSnapshot snapshot = diagnosis::probe(clock, diagnosis::PROBE_HOST, port.value_or(diagnosis::PROBE_PORT));
  Issue found = diagnosis::classify_unreachable(snapshot, during_import, pids_before.value_or(std::vector<std::uint32_t>{}));
  if (found.detail.empty()) found.detail = error.what();
  return found;
}

ConnectionCheck connection_check(tally::TallyClient& client, const util::Clock& clock) {
  try {
    tally::Outcome<std::optional<std::string>> in_front = client.current_company_quick();
    std::optional<std::string> company = in_front.answer_or_empty();
    return ConnectionCheck{true, {}, std::move(in_front), std::move(company)};
  } catch (const tally::TallyError& error) {
    ConnectionCheck failed;
    failed.issues = {explain_failure(error, clock, false, std::nullopt, client.port())};
    return failed;
  }
}

CompanyCheck company_checks(tally::TallyClient& client, const std::string& selected,
                            const tally::Outcome<std::optional<std::string>>& in_front, const util::Clock& clock) {
  if (!in_front.answered()) return CompanyCheck{{companies_not_read(in_front)}, selected};
  const std::optional<std::string>& current = in_front.answer();
  std::optional<tally::Outcome<std::vector<tally::CompanyEntry>>> listed;
  try {
    listed = client.list_companies();
  } catch (const tally::TallyError& error) {
    return CompanyCheck{{explain_failure(error, clock, false, std::nullopt, client.port())}, selected};
  }
  if (!listed->answered()) return CompanyCheck{{companies_not_read(*listed)}, selected};
  const std::vector<tally::CompanyEntry>& loaded = listed->answer();
  CompanyCheck check{{}, selected.empty() ? current.value_or("") : selected};
  if (loaded.empty() && !current) {
    check.issues.push_back(issue("NO_COMPANY"));
  } else if (!selected.empty() && !loaded.empty()) {
    const std::string wanted = name_key(selected);
    auto open = std::find_if(loaded.begin(), loaded.end(),
                             [&](const auto& c) { return name_key(c.name) == wanted; });
    if (open == loaded.end())
      check.issues.push_back(issue("COMPANY_NOT_OPEN", {.params = {{"company", selected}}}));
    else
      check.company = open->name;
  }
  return check;
}

Issue store_not_saving(const app::SaveStatus& failed) { return issue("STORE_NOT_SAVING", {.detail = failed.error()}); }

namespace {

// What settling the parked records found: the issues, and how many of them are in the books.
struct Settled {
  std::vector<Issue> issues;
  std::vector<std::string> landed_ids;
  size_t unverified = 0;  // parked records left parked because the books could not be read
};

// Settles what is parked under the one store key `company`.
Settled settle_key(tally::TallyClient& client, app::Store& store, const std::string& company,
                   const util::Clock& clock, ProgressRecord* progress) {
  const std::vector<app::ParkedRecord> parked = store.pending_imports(company);
  if (parked.empty()) return {};
  report(progress, STAGE_SETTLING);
  std::optional<tally::Outcome<std::vector<app::ParkedRecord>>> read;
  try {
    read = landed_records(client, parked);
  } catch (const tally::TallyError& error) {
    return {{unverified(parked.size(), error.what())}, {}, parked.size()};
  }
  // Only an answer may clear the park: a refused or unreadable register read says nothing of
  // what is in the books, and clearing on it would let the next send post them again.
  if (!read->answered()) return {{unverified(parked.size(), tally::tally_words(*read))}, {}, parked.size()};
  const std::vector<app::ParkedRecord>& landed = read->answer();
  Settled settled{{}, remote_ids_of(landed)};
  if (const app::SaveStatus saved = store.record_sent(company, landed, recorded_time_text(clock), remote_ids_of(parked));
      !saved)
    settled.issues.push_back(store_not_saving(saved));
  if (landed.empty()) {
    settled.issues.push_back(issue("NOTHING_LANDED"));
  } else {
    settled.issues.push_back(issue("PARTIAL_IMPORT", {.params = {{"landed", landed.size()},
                                                                 {"sent", parked.size()},
                                                                 {"rest", parked.size() - landed.size()}}}));
  }
  return settled;
}

Settled settle(tally::TallyClient& client, app::Store& store, const std::string& company, const util::Clock& clock,
               ProgressRecord* progress) {
  Settled all;
  for (const std::string& name : spellings_in_store(store, company)) {
    Settled one = settle_key(client, store, name, clock, progress);
    all.landed_ids.insert(all.landed_ids.end(), one.landed_ids.begin(), one.landed_ids.end());
    all.unverified += one.unverified;
    append(all.issues, std::move(one.issues));
  }
  return all;
}

}  // namespace

std::vector<Issue> settle_pending(tally::TallyClient& client, app::Store& store, const std::string& company,
                                  const util::Clock& clock, ProgressRecord* progress) {
  return settle(client, store, company, clock, progress).issues;
}

namespace {

// One send in progress: what every step of a batch needs, and the result so far.
struct Sender {
  tally::TallyClient& client;
  app::Store& store;
  const std::string& company;
  const SendSetting& setting;
  const std::optional<std::vector<std::uint32_t>>& pids_before;
  const SendHooks* hooks;
  ProgressRecord* progress;
  SendResult result;

  // Takes the hook as a pointer to member, so that the checks for missing hooks and for an unset
  // function are made in one place.
  void at(std::function<void(int)> SendHooks::*point, int batch) const {
    if (hooks && hooks->*point) (hooks->*point)(batch);
  }

  // `count` vouchers sent stay parked, not confirmed yet: the books could not be read.
  void unknown(size_t count, std::string detail) {
    result.issues.push_back(unverified(count, std::move(detail)));
    result.unconfirmed += static_cast<int>(count);
  }

  // The voucher count and the id list grow together here and nowhere else, which keeps `created`
  // equal to the number of confirmed ids.
  void confirmed(const std::vector<std::string>& ids) {
    result.created += static_cast<int>(ids.size());
    result.confirmed_ids.insert(result.confirmed_ids.end(), ids.begin(), ids.end());
  }

  // Records what landed of a batch and clears the batch, in one save; false (with the issue)
  // when that did not reach the disk, which keeps the batch parked there.
  bool record_and_clear(const std::vector<app::ParkedRecord>& batch_records,
                        const std::vector<app::ParkedRecord>& landed, int batch) {
    if (const app::SaveStatus saved =
            store.record_sent(company, landed, recorded_time_text(setting.clock), remote_ids_of(batch_records));
        !saved) {
      result.issues.push_back(store_not_saving(saved));
      return false;
    }
    at(&SendHooks::after_record, batch);
    return true;
  }

  // The post of a batch failed: settle it now if TallyPrime answers again, else leave it parked.
  void settle_after_failure(const tally::TallyError& error, size_t batch_size) {
    result.issues.push_back(explain_failure(error, setting.clock, true, pids_before, client.port()));
    try {
      client.current_company_quick();
    } catch (const tally::TallyError& again) {
      unknown(batch_size, again.what());
      return;
    }
    // What the settling finds in the books is confirmed, so it counts as created.
    Settled settled = settle(client, store, company, setting.clock, progress);
    confirmed(settled.landed_ids);
    result.unconfirmed += static_cast<int>(settled.unverified);
    append(result.issues, std::move(settled.issues));
  }

  // TallyPrime did not confirm the whole batch: record what the register holds, then explain
  // what it did not take. When the register gives no answer the batch stays parked, unknown.
  void read_back(const std::vector<app::ParkedRecord>& records, const tally::ImportResult& reply, int batch) {
    std::optional<tally::Outcome<std::vector<app::ParkedRecord>>> read;
    try {
      read = landed_records(client, records);
    } catch (const tally::TallyError& error) {
      unknown(records.size(), error.what());
      return;
    }
    switch (read->kind()) {
      case tally::ReplyKind::answer: {
        const std::vector<app::ParkedRecord>& landed = read->answer();
        record_and_clear(records, landed, batch);
        confirmed(remote_ids_of(landed));
        // A reply that could not be read rejected nothing: it is what stopped the send. A
        // voucher the register holds was not rejected, whatever the counts said.
        if (reply.reply == tally::ReplyKind::unreadable)
          result.issues.push_back(issue("REPLY_UNREADABLE", {.detail = tally::unreadable_text({reply.reason})}));
        else if (landed.size() < records.size())
          append(result.issues, rejection_issues(reply, records.size() - landed.size()));
        return;
      }
      case tally::ReplyKind::refused:
      case tally::ReplyKind::unreadable:
        unknown(records.size(), tally::tally_words(*read));
        return;
    }
  }

  // Parks, posts, records and clears one batch; false when the send stops here.
  bool send_batch(const std::vector<voucher::Transaction>& rows, int batch, const BuildBatch& build_batch,
                  const BookRow& book_row) {
    std::vector<app::ParkedRecord> records;
    records.reserve(rows.size());
    for (const auto& row : rows) records.push_back(book_row(row));
    // Built before parking, so that a batch that cannot be built leaves nothing parked.
    const std::string xml = build_batch(rows);
    // A batch posted without its park on disk could be posted again after a crash.
    if (const app::SaveStatus parked = store.park_pending(company, records); !parked) {
      result.issues.push_back(store_not_saving(parked));
      return false;
    }
    at(&SendHooks::after_park, batch);

    tally::ImportResult reply;
    try {
      reply = post_and_keep(client, setting, batch_label(batch), xml);
    } catch (const tally::TallyError& error) {
      at(&SendHooks::after_failed_post, batch);
      settle_after_failure(error, rows.size());
      return false;
    }
    at(&SendHooks::after_post, batch);

    result.sent += static_cast<int>(rows.size());
    result.batches = batch;
    if (!is_clean(reply, rows.size())) {
      read_back(records, reply, batch);
      return false;
    }
    confirmed(remote_ids_of(records));
    return record_and_clear(records, records, batch);
  }
};

}  // namespace

SendResult send_in_batches(tally::TallyClient& client, app::Store& store, const std::string& company,
                           const SendSetting& setting, const std::vector<voucher::Transaction>& to_import,
                           const std::optional<MastersRequest>& masters, const BuildBatch& build_batch,
                           const BookRow& book_row, const std::optional<std::vector<std::uint32_t>>& pids_before,
                           int batch_size, const SendHooks* hooks, ProgressRecord* progress) {
  const size_t size = static_cast<size_t>(batch_size > 0 ? batch_size : BATCH_SIZE);
  const size_t total = to_import.size();
  Sender sender{client, store, company, setting, pids_before, hooks, progress, {}};
  SendResult& result = sender.result;
  result.batches_total = static_cast<int>((total + size - 1) / size);

  if (masters && !create_ledgers(client, setting, *masters, pids_before, result, progress)) {
    result.stopped = true;
    return result;
  }
  int batch = 0;
  for (size_t start = 0; start < total; start += size) {
    const auto first = to_import.begin() + static_cast<std::ptrdiff_t>(start);
    const std::vector<voucher::Transaction> rows(first, first + static_cast<std::ptrdiff_t>(std::min(size, total - start)));
    report(progress, STAGE_SENDING, result.created, static_cast<int>(total));
    if (!sender.send_batch(rows, ++batch, build_batch, book_row)) {
      result.stopped = true;
      break;
    }
  }
  return result;
}

}  // namespace ov::pipeline
