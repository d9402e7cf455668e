#pragma once

#include <string>

#include "bridge/frame/reply.h"
#include "service/export_file.h"

namespace ov::bridge {

// The answer to every export: where the file went and the message that names the folder, or
// the failure (400 for nothing to export or an unusable name, 500 for a write that failed).
Reply export_reply(const service::ExportOutcome& outcome);

}  // namespace ov::bridge
