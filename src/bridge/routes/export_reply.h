#pragma once

#include <string>

#include "bridge/frame/reply.h"
#include "service/export_file.h"

namespace ov::bridge {

// The local time of an export: "DD-MM-YYYY HH:MM" for the workbook, "YYYY-MM-DD_HHMMSS" for a
// made-up file name.
struct ExportTimes {
  std::string exported_at;
  std::string stamp;
};
ExportTimes export_times();

// The answer to every export: where the file went and the message that names the folder, or
// the failure (400 for nothing to export or an unusable name, 500 for a write that failed).
Reply export_reply(const service::ExportOutcome& outcome);

}  // namespace ov::bridge
