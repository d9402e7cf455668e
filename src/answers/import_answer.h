#pragma once

#include <string>
#include <vector>

#include "diagnosis/diagnose.h"
#include "jobs/import.h"
#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::answers {

// Issues in the window's form, in order.
Json issues_json(const std::vector<diagnosis::Issue>& issues);

// The invalid rows as the window lists them: {index, date (the raw date text), narration, reason}.
Json invalid_rows(const std::vector<voucher::Transaction>& rows);

// The one line that sums up how an import or a check ended: what stopped it (the first
// blocker's title), what a check found ready, or what a send did.
std::string import_message(const jobs::ImportOutcome& outcome);

// The outcome as /api/import answers it, for status 200: blocked (ok false, blocked true,
// issues, error), a dry run, nothing to send, or what the send did.
Json import_answer(const jobs::ImportOutcome& outcome);

}  // namespace ov::answers
