// Workbooks of what the user works with besides a conversion: the reviewed rows of a statement
// and the vouchers the connector sent. Each is written by the bridge into the Downloads folder,
// as a conversion's is.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/store.h"
#include "books/book_vouchers.h"
#include "books/dates.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/route_table.h"
#include "bridge/routes/export_reply.h"
#include "bridge/routes/route_helpers.h"
#include "service/book_exports.h"

namespace ov::bridge {
namespace {

void stamp_now(service::ExportContext& c, const util::Clock& clock) { std::tie(c.exported_at, c.stamp) = export_times(clock); }

Type reviewed_row_type() {
  return Type::record({optional("srNo", Type::integer(), 0), optional("tallyDate", Type::text().or_null(), nullptr),
                       optional("date", Type::text(), ""), optional("narration", Type::text(), ""),
                       optional("amount", Type::number(), 0.0), optional("direction", Type::text(), ""),
                       optional("ledger", Type::text(), ""), optional("voucherType", Type::text(), ""),
                       optional("status", Type::text(), "")});
}

// POST /api/export/reviewed-rows: {"rows", "company", "bankLedger", "fileName"}.
struct ReviewedExportBody {
  std::vector<service::ReviewedRow> rows;
  service::ExportContext context;

  static const Body& schema() {
    static const Body body{optional("rows", Type::list_of(reviewed_row_type()), Json::array()),
                           optional("company", Type::text(), ""), optional("bankLedger", Type::text(), ""),
                           optional("fileName", Type::text(), "")};
    return body;
  }
  static ReviewedExportBody read(const Json& checked) {
    ReviewedExportBody b;
    for (const Json& r : checked["rows"]) {
      const std::string direction = r["direction"].get<std::string>();
      b.rows.push_back({r["srNo"].get<int>(), r["tallyDate"].is_string() ? r["tallyDate"].get<std::string>() : "",
                        r["date"].get<std::string>(), r["narration"].get<std::string>(), r["amount"].get<double>(),
                        direction == "debit", direction == "debit" || direction == "credit",
                        r["ledger"].get<std::string>(), r["voucherType"].get<std::string>(),
                        r["status"].get<std::string>()});
    }
    b.context.company = checked["company"].get<std::string>();
    b.context.bank_ledger = checked["bankLedger"].get<std::string>();
    b.context.file_name = checked["fileName"].get<std::string>();
    return b;
  }
};

// POST /api/export/sent-vouchers: {"stamp" (an import), "from", "to" (DD-MM-YYYY), "fileName"}.
struct SentExportBody {
  std::string stamp, from, to, file_name;

  static const Body& schema() {
    static const Body body{optional("stamp", Type::text(), ""), optional("from", Type::text(), ""),
                           optional("to", Type::text(), ""), optional("fileName", Type::text(), "")};
    return body;
  }
  static SentExportBody read(const Json& c) {
    return {c["stamp"].get<std::string>(), c["from"].get<std::string>(), c["to"].get<std::string>(),
            c["fileName"].get<std::string>()};
  }
};

Reply export_sent(Call& call, const SentExportBody& body) {
  BridgeState& state = call.state();
  std::optional<std::string> from, to;
  for (auto [given, out] : {std::pair{&body.from, &from}, std::pair{&body.to, &to}}) {
    if (given->empty()) continue;
    *out = books::to_tally_date(*given);
    if (!*out) return Reply::failure(400, books::unreadable_date_message(*given));
  }
  service::ExportContext context;
  context.company = state.books_company(state.tally_status());
  context.file_name = body.file_name;
  stamp_now(context, state.clock());
  std::vector<app::VoucherRecord> chosen;
  for (const app::VoucherRecord& v : state.store().vouchers(context.company)) {
    if (!body.stamp.empty() && books::import_stamp(v.remote_id) != body.stamp) continue;
    if ((from && v.date < *from) || (to && v.date > *to)) continue;
    chosen.push_back(v);
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  std::string chosen_by = body.stamp.empty() ? "Every import" : "The import of " + (chosen.empty() ? body.stamp : chosen.front().imported_at);
  if (from || to)
    chosen_by += ", dated " + (from ? "from " + books::display_date(*from) + " " : std::string()) +
                 (to ? "to " + books::display_date(*to) : std::string());
  return export_reply(service::export_sent_vouchers(chosen, chosen_by, context, state.downloads_dir()));
}

}  // namespace

// Neither talks to TallyPrime: one writes what the window sent, the other the connector's own
// records.
void add_export_routes(Routes& routes) {
  routes.post<ReviewedExportBody>("/api/export/reviewed-rows", {.sign_in = true, .busy = Busy::never()},
                                  [](Call& call, const ReviewedExportBody& body) {
                                    service::ExportContext context = body.context;
                                    stamp_now(context, call.state().clock());
                                    return export_reply(
                                        service::export_reviewed_rows(body.rows, context, call.state().downloads_dir()));
                                  });
  routes.post<SentExportBody>("/api/export/sent-vouchers", {.sign_in = true, .busy = Busy::never()}, export_sent);
}

}  // namespace ov::bridge
