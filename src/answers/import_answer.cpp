#include "answers/import_answer.h"


namespace ov::answers {
namespace {

using diagnosis::Issue;

// The error line of a blocked answer: what stopped the import, so the first blocker rather
// than a warning that happens to come before it.
std::string blocked_error(const std::vector<Issue>& issues) {
  for (const auto& i : issues)
    if (i.severity == diagnosis::BLOCKER) return i.title;
  return issues.empty() ? "Tally could not be used." : issues.front().title;
}

// "1 voucher", "12 vouchers".
std::string vouchers(int count) { return std::to_string(count) + (count == 1 ? " voucher" : " vouchers"); }

void merge(Json& into, const Json& members) {
  for (const auto& [key, value] : members.items()) into[key] = value;
}

const char* landed_text(jobs::Landed landed) {
  switch (landed) {
    case jobs::Landed::confirmed: return "confirmed";
    case jobs::Landed::unconfirmed: return "unconfirmed";
    case jobs::Landed::none: break;
  }
  return "none";
}

// What the data checks found, as every answer from them on carries it.
Json plan_json(const std::optional<jobs::ImportPlan>& plan) {
  if (!plan) return Json::object();
  Json to_create = Json::array();
  Json to_create_groups = Json::array();
  for (const auto& [name, group] : plan->ledgers_to_create) {
    to_create.push_back(name);
    to_create_groups.push_back(Json{{"name", name}, {"group", group}});
  }
  const Json invalid = invalid_rows(plan->invalid);
  return Json{{"toImport", plan->to_import},
              {"duplicatesSkipped", plan->duplicates_skipped},
              {"invalidSkipped", invalid.size()},
              {"invalid", invalid},
              {"ledgersToCreate", to_create},
              {"ledgersToCreateGroups", to_create_groups},
              {"dedupeChecked", plan->dedupe_checked},
              {"dedupeSkipped", plan->dedupe_skipped},
              {"company", plan->company.empty() ? Json() : Json(plan->company)}};
}

std::string send_message(const jobs::SendSummary& sent) {
  const std::string of = "Imported " + std::to_string(sent.created) + " of " + vouchers(sent.expected);
  if (sent.reconciled) return "Imported " + vouchers(sent.created) + " into Tally.";
  if (sent.unconfirmed > 0)
    return of + "; " + std::to_string(sent.unconfirmed) +
           " not confirmed yet \u2014 the connector checks before sending anything again.";
  return of + " — see below.";
}

std::string checked_message(const jobs::ImportOutcome& outcome) {
  const int count = outcome.plan ? static_cast<int>(outcome.plan->to_import) : 0;
  return count > 0 ? "Ready to send " + vouchers(count) + "." : "Nothing new to send.";
}

Json sent_answer(const jobs::ImportOutcome& outcome) {
  const jobs::SendSummary& sent = *outcome.send;
  Json answer{{"ok", !sent.stopped || sent.created > 0},
              {"reconciled", sent.reconciled},
              {"expected", sent.expected},
              {"created", sent.created},
              {"landed", landed_text(sent.landed)},
              {"unconfirmed", sent.unconfirmed},
              {"ledgersCreated", sent.ledgers_created},
              {"sentRows", sent.sent_rows},
              {"batches", sent.batches},
              {"batchesTotal", sent.batches_total},
              {"issues", issues_json(outcome.issues)},
              {"diagnosticsDir", outcome.diagnostics.string()}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = send_message(sent);
  return answer;
}

Json checked_answer(const jobs::ImportOutcome& outcome) {
  Json answer{{"ok", true}, {"dryRun", true}, {"issues", issues_json(outcome.issues)}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = checked_message(outcome);
  return answer;
}

constexpr const char* NOTHING_TO_IMPORT = "Nothing new to import (all rows were duplicates or invalid).";

Json nothing_to_send_answer(const jobs::ImportOutcome& outcome) {
  Json answer{{"ok", true}, {"created", 0}, {"expected", 0}, {"reconciled", true}, {"issues", issues_json(outcome.issues)}};
  merge(answer, plan_json(outcome.plan));
  answer["message"] = NOTHING_TO_IMPORT;
  return answer;
}

Json blocked_answer(const jobs::ImportOutcome& outcome) {
  Json answer{{"ok", false},
              {"blocked", true},
              {"issues", issues_json(outcome.issues)},
              {"error", blocked_error(outcome.issues)},
              {"diagnosticsDir", outcome.diagnostics.string()}};
  merge(answer, plan_json(outcome.plan));
  return answer;
}

}  // namespace

Json issues_json(const std::vector<Issue>& issues) {
  Json out = Json::array();
  for (const auto& i : issues) out.push_back(i.to_json());
  return out;
}

Json invalid_rows(const std::vector<voucher::Transaction>& rows) {
  Json out = Json::array();
  for (const auto& row : rows)
    if (!row.valid)
      out.push_back(Json{{"index", row.index}, {"date", row.raw_date}, {"narration", row.narration}, {"reason", row.reason}});
  return out;
}

std::string import_message(const jobs::ImportOutcome& outcome) {
  switch (outcome.end) {
    case jobs::ImportEnd::checked: return checked_message(outcome);
    case jobs::ImportEnd::nothing_to_send: return NOTHING_TO_IMPORT;
    case jobs::ImportEnd::sent: return send_message(*outcome.send);
    case jobs::ImportEnd::blocked: break;
  }
  return blocked_error(outcome.issues);
}

Json import_answer(const jobs::ImportOutcome& outcome) {
  switch (outcome.end) {
    case jobs::ImportEnd::checked: return checked_answer(outcome);
    case jobs::ImportEnd::nothing_to_send: return nothing_to_send_answer(outcome);
    case jobs::ImportEnd::sent: return sent_answer(outcome);
    case jobs::ImportEnd::blocked: break;
  }
  return blocked_answer(outcome);
}

}  // namespace ov::answers
