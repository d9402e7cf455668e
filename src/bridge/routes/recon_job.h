#pragma once

#include <string>

#include "books/recon_view.h"
#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"

namespace ov::bridge {

// GET /api/tally/recon (declared Busy::waits_for_part): the bank lines of the company's books
// with their bankers' dates, filtered and searched. A fresh cached read is answered from
// memory without the busy lock; otherwise, holding it, TallyPrime is probed and the register
// read once.
Reply recon_lines_reply(Call& call, const books::ReconQuery& query, bool refresh);

// POST /api/tally/recon/set (declared Busy::waits_for_part): the edits made and verified
// through the books module holding the busy lock, the cache patched from the edits that
// TallyPrime shows.
Reply recon_set_reply(Call& call, const ReconSetRequest& request);

// "1", "true" or "yes" in any case, with spaces around.
bool refresh_asked(const std::string& value);

}  // namespace ov::bridge
