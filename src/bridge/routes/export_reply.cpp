#include "bridge/routes/export_reply.h"

#include "pipeline/local_time.h"
#include "platform/environment.h"
#include "util/path_text.h"

namespace ov::bridge {
namespace {

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

ExportTimes export_times() {
  const pipeline::LocalTime t = pipeline::local_time();
  return {two(t.day) + "-" + two(t.month) + "-" + std::to_string(t.year) + " " + two(t.hour) + ":" + two(t.minute),
          std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + "_" + two(t.hour) + two(t.minute) +
              two(t.second)};
}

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
