#include "jobs/settle.h"

#include "pipeline/send.h"

namespace ov::jobs {

SettleOutcome settle(tally::TallyClient& client, app::Store& store, const std::string& selected,
                     const util::Clock& clock) {
  SettleOutcome outcome;
  const pipeline::ConnectionCheck connection = pipeline::connection_check(client, clock);
  if (!connection.ok) {
    outcome.issues = connection.issues;
    return outcome;
  }
  outcome.reachable = true;
  outcome.company = !selected.empty() ? selected : connection.company.value_or("");
  outcome.parked_before = store.pending_imports(outcome.company).size();
  outcome.issues = pipeline::settle_pending(client, store, outcome.company, clock);
  outcome.parked_after = store.pending_imports(outcome.company).size();
  return outcome;
}

}  // namespace ov::jobs
