#include <filesystem>
#include <string>
#include <system_error>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/export_reply.h"
#include "bridge/routes/route_helpers.h"
#include "bridge/routes/route_table.h"
#include "pipeline/diagnostics_files.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "service/conversions.h"
#include "service/export_file.h"
#include "service/saas_client.h"
#include "util/path_text.h"

namespace ov::bridge {
namespace {

// The service as the configuration names it, else as the environment does.
service::SaasClient service_client(BridgeState& state) {
  return service::SaasClient(state.get_config(), state.environment().api_base);
}

namespace fs = std::filesystem;

Type smart_data_type() {
  return Type::record({optional("headers", Type::list_of(Type::text()), Json::array()),
                       optional("rows", Type::list_of(Type::list()), Json::array())});
}

// The body of /api/export-excel, read in place: a statement runs to tens of megabytes.
struct ExportBody {
  const Json* checked;

  static const Body& schema() {
    static const Body body{required("smartData", smart_data_type()),
                           optional("rawData", smart_data_type().or_null(), nullptr),
                           optional("metadata", Type::object(), Json::object()),
                           optional("fileName", Type::text(), "")};
    return body;
  }
  static ExportBody read(const Json& checked) { return {&checked}; }
  service::ExportRequest request() const {
    const Json& b = *checked;
    return {b["smartData"], b["rawData"], b["metadata"], b["fileName"].get<std::string>()};
  }
};

// The body of /api/open-folder.
struct OpenFolderBody {
  std::string path;

  static const Body& schema() {
    static const Body body{optional("path", Type::text(), "")};
    return body;
  }
  static OpenFolderBody read(const Json& checked) { return {checked["path"].get<std::string>()}; }
};

Reply convert(Call& call) {
  const UploadedFile* file = call.request().file("file");
  if (!file) return malformed_request({Problem{Json::array({"body", "file"}), "Field required", "missing"}});
  if (!service::is_pdf_name(file->filename)) return Reply::failure(400, "Please choose a PDF file.");
  BridgeState& state = call.state();
  service::ConvertOutcome outcome;
  try {
    outcome = service::convert_statement(service_client(state), state.store().token(), file->filename,
                                         file->content);
  } catch (const service::SaasError& e) {
    return Reply::failure(502, e.what());
  }
  if (!outcome.ok) return Reply::failure(outcome.status, outcome.error);
  return Reply::ok(outcome.members);
}

Reply reopen(Call& call) {
  BridgeState& state = call.state();
  service::ReopenOutcome outcome =
      service::reopen_conversion(service_client(state), state.store().token(), call.path()["cid"].get<long long>());
  switch (outcome.kind) {
    case service::ReopenOutcome::Kind::found: return Reply::ok(outcome.members);
    case service::ReopenOutcome::Kind::not_found: return Reply::failure(404, "Conversion not found or expired.");
    case service::ReopenOutcome::Kind::gone: break;
  }
  return Reply::failure(410,
                        "This conversion's transaction data is no longer stored (history is kept for a limited time). "
                        "Convert the statement again to map it.");
}

Reply export_excel(Call& call, const ExportBody& body) {
  const auto [exported_at, stamp] = export_times(call.state().clock());
  return export_reply(service::export_statement(body.request(), call.state().downloads_dir(), exported_at, stamp));
}

// True when `folder` (canonical) is `root` or lies inside it.
bool inside(const fs::path& folder, const fs::path& root) {
  std::error_code ec;
  fs::path canonical_root = fs::canonical(root, ec);
  if (ec) return false;
  auto [r, f] = std::mismatch(canonical_root.begin(), canonical_root.end(), folder.begin(), folder.end());
  return r == canonical_root.end();
}

// Only the folders the connector writes into may be opened: a path from an admitted web page
// must not make the computer open a share or start a program.
Reply open_folder(const std::string& raw, const fs::path& downloads, const fs::path& diagnostics) {
  std::error_code ec;
  const fs::path given(std::u8string(raw.begin(), raw.end()));
  if (raw.empty() || !fs::exists(given, ec)) return Reply::failure(404, "File not found.");
  fs::path target = fs::canonical(given, ec);
  if (ec) return Reply::failure(404, "File not found.");
  if (!fs::is_directory(target, ec)) target = target.parent_path();
  if (!inside(target, downloads) && !inside(target, diagnostics))
    return Reply::failure(403, "Only the Downloads and diagnostics folders can be opened from here.");
  if (!platform::shell_open(util::path_to_utf8(target))) return Reply::failure(500, "The folder could not be opened.");
  return Reply::ok();
}

}  // namespace

// None of these takes the busy lock: they talk to the service or write a file of their own.
void add_conversion_routes(Routes& routes) {
  // The upload may take minutes: it holds no lock.
  routes.upload("/api/convert", {.sign_in = true, .busy = Busy::never()}, convert);

  // No sign-in guard: signed out, the list is simply empty, and the service is not asked.
  routes.get("/api/history", {.busy = Busy::never()}, [](Call& call) {
    BridgeState& state = call.state();
    const std::string token = state.store().token();
    Json list = token.empty() ? Json::array() : service::recent_conversions(service_client(state), token);
    return Reply::ok(Json{{"conversions", list}});
  });

  routes.get("/api/conversion/{cid:int}", {.sign_in = true, .busy = Busy::never()}, reopen);

  routes.post<ExportBody>("/api/export-excel", {.sign_in = true, .busy = Busy::never()}, export_excel);

  routes.post<OpenFolderBody>("/api/open-folder", {.busy = Busy::never()}, [](Call& call, const OpenFolderBody& body) {
    return open_folder(body.path, call.state().downloads_dir(),
                       pipeline::diagnostics_dir(call.state().environment().data_dir));
  });
}

}  // namespace ov::bridge
