#pragma once

#include <memory>
#include <string>
#include <variant>

#include "books/recon_view.h"
#include "bridge/recon_cache.h"
#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"

namespace ov::bridge {

// The company's reconciliation lines: a fresh cached read without the busy lock, else (or
// when `refresh`), holding it, TallyPrime probed and the register read once; or the refusal
// to answer (not reachable, a failed read).
std::variant<std::shared_ptr<const ReconSnapshot>, Reply> recon_snapshot(Call& call, bool refresh);

// GET /api/tally/recon (declared Busy::waits_for_part): the bank lines of the company's books
// with their bankers' dates, filtered and searched. A fresh cached read is answered from
// memory without the busy lock; otherwise, holding it, TallyPrime is probed and the register
// read once.
Reply recon_lines_reply(Call& call, const books::ReconQuery& query, bool refresh);

// POST /api/tally/recon/set (declared Busy::waits_for_part): the edits made and verified
// through the books module holding the busy lock, the cache patched from the edits that
// TallyPrime shows.
Reply recon_set_reply(Call& call, const ReconSetRequest& request);

// POST /api/tally/recon/undo: the bankers' dates a write set put back as they were, through
// the same verified alteration, for the lines that still hold them.
Reply recon_undo_reply(Call& call, const ReconUndoRequest& request);

// "1", "true" or "yes" in any case, with spaces around.
bool refresh_asked(const std::string& value);

}  // namespace ov::bridge
