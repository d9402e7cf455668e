#pragma once

#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"

namespace ov::bridge {

// POST /api/tally/imports/undo: the undo job for the company the forced probe finds; the job
// holds the busy lock while TallyPrime is asked (the route is Busy::waits_for_part).
Reply import_undo_reply(Call& call, const UndoRequest& request);

}  // namespace ov::bridge
