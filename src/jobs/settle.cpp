#include "jobs/settle.h"

#include "pipeline/send.h"

namespace ov::jobs {
namespace {

SettleOutcome settle_parked(tally::TallyClient& client, app::Store& store, const std::string& selected,
                            const util::Clock& clock, pipeline::ProgressRecord* progress) {
  SettleOutcome outcome;
  pipeline::report(progress, pipeline::STAGE_CHECKING_TALLY);
  const pipeline::ConnectionCheck connection = pipeline::connection_check(client, clock);
  if (!connection.ok) {
    outcome.issues = connection.issues;
    return outcome;
  }
  outcome.reachable = true;
  // With no company chosen the park to settle is that of the company in front: unknown when
  // TallyPrime's reply to that question could not be used.
  if (selected.empty() && !connection.in_front.answered()) {
    outcome.issues = {pipeline::companies_not_read(connection.in_front)};
    return outcome;
  }
  outcome.company = !selected.empty() ? selected : connection.company.value_or("");
  outcome.parked_before = store.pending_imports(outcome.company).size();
  outcome.issues = pipeline::settle_pending(client, store, outcome.company, clock, progress);
  outcome.parked_after = store.pending_imports(outcome.company).size();
  return outcome;
}

}  // namespace

SettleOutcome settle(tally::TallyClient& client, app::Store& store, const std::string& selected,
                     const util::Clock& clock, pipeline::ProgressRecord* progress) {
  SettleOutcome outcome = settle_parked(client, store, selected, clock, progress);
  if (progress) progress->end();
  return outcome;
}

}  // namespace ov::jobs
