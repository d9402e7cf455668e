#pragma once

namespace ov::bridge {

class BridgeServer;
class Refresher;
class Routes;

// Each group of routes lives in a file of its own and registers itself here; the route-table
// test (tests/bridge/route_table_test.cpp) lists every route with its gate, guard and busy
// policy. A group that keeps state warm in the background (the UI content, the session)
// sets its refresher hook from add_all_routes.

// GET /api/state, GET /show, GET / (state_routes.cpp).
void add_state_routes(Routes& routes);
// POST /api/recheck (recheck_routes.cpp).
void add_recheck_routes(Routes& routes);

// POST /api/prepare, /api/preview, /api/import and GET /api/import/progress (import_routes.cpp).
void add_import_routes(Routes& routes);
// GET /api/learned and POST /api/learned/forget: what the connector learned of a company's
// ledgers (learned_routes.cpp).
void add_learned_routes(Routes& routes);
// The TallyPrime master endpoints: companies, company choice, ledgers, voucher types and
// vouchers (master_routes.cpp).
void add_master_routes(Routes& routes);

// POST /api/login, /api/logout, /api/login/google/start, GET /auth/connector and
// /api/content (account_routes.cpp).
void add_account_routes(Routes& routes);
// The refresher's hooks of the account group: the UI content and the session re-check.
void add_account_refresh(Refresher& refresher);
// POST /api/convert, GET /api/history, GET /api/conversion/{cid}, POST /api/export-excel and
// /api/open-folder (conversion_routes.cpp).
void add_conversion_routes(Routes& routes);
// GET /api/tally/recon and POST /api/tally/recon/set (books_routes.cpp).
void add_recon_routes(Routes& routes);
// GET /api/tally/my-vouchers, POST /api/tally/vouchers/bulk-edit, /api/tally/ledgers/bulk-edit
// and /api/tally/imports/undo (books_routes.cpp).
void add_bulk_edit_routes(Routes& routes);
// POST /api/tally/diagnose, /api/diagnostics/open, /api/troubleshoot/run, /api/troubleshoot/fix
// and GET /api/troubleshoot/library (troubleshoot_routes.cpp).
void add_troubleshoot_routes(Routes& routes);

// GET and POST /api/start-at-login: whether the connector starts when the user logs in
// (login_start_routes.cpp).
void add_login_start_routes(Routes& routes);

// Registers every group, in the order of the bridge's route table.
void add_all_routes(Routes& routes);
// The connector's bridge on `server` (the frame knows no route): every group and the account's
// refresher hooks. Before the server binds.
void install_routes(BridgeServer& server);

}  // namespace ov::bridge
