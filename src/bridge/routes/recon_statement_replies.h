#pragma once

#include <string>

#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"

namespace ov::bridge {

// POST /api/tally/recon/match (declared Busy::waits_for_part): a statement matched against the
// bank's lines of the line cache (read first when it is not fresh). Nothing is written: the
// window applies the chosen dates through /api/tally/recon/set. The statement is kept for the
// reconciliation statement of that bank.
Reply recon_match_reply(Call& call, const ReconMatchRequest& request);

// GET /api/tally/recon/brs?bank=&asOf= (Busy::waits_for_part): the Bank Reconciliation
// Statement of the bank as of the date, from the line cache and the statement last matched.
Reply recon_brs_reply(Call& call, const std::string& bank, const std::string& as_of);

// POST /api/tally/recon/brs/export: the same statement as a workbook in the downloads folder.
Reply recon_brs_export_reply(Call& call, const BrsExportRequest& request);

}  // namespace ov::bridge
