#include "bridge/routes/export_reply.h"

#include "platform/environment.h"
#include "util/path_text.h"

namespace ov::bridge {
Reply export_reply(const service::ExportOutcome& outcome) {
  using Kind = service::ExportOutcome::Kind;
  switch (outcome.kind) {
    case Kind::saved: break;
    case Kind::nothing_to_export:
    case Kind::unusable_name: return Reply::failure(400, outcome.error);
    case Kind::write_failed: return Reply::failure(500, outcome.error);
  }
  return Reply::ok(Json{{"path", util::path_to_utf8(outcome.path)},
                        {"fileName", outcome.file_name},
                        {"folder", util::path_to_utf8(outcome.path.parent_path())},
                        {"rows", outcome.rows},
                        {"message", service::saved_message(outcome, platform::home_folder())}});
}

}  // namespace ov::bridge
