#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tally/tally_error.h"
#include "util/clock.h"

namespace ov::pipeline {

// Copies of every request of a send and of TallyPrime's replies are kept in this many files at
// most (request and reply pairs), the oldest going first.
inline constexpr size_t MAX_DIAG_FILES = 80;

inline constexpr const char* DIAGNOSTICS_FOLDER = "diagnostics";

// The "diagnostics" folder inside the application-data folder `data_dir`, created when
// missing. A folder that cannot be created is still returned.
std::filesystem::path diagnostics_dir(const std::filesystem::path& data_dir);

// The reply copy of a request that failed: "FAILED: " + message + " (" + kind + ")".
std::string failed_reply(const tally::TallyError& error);

// The copy label of voucher batch `number`: "batch" and at least two digits ("batch01").
std::string batch_label(int number);

// Writes `request` to "<stamp>-<label>.request.xml" and `reply` to "<stamp>-<label>.reply.txt"
// in `dir` (diagnostics_dir(), created when missing), then prunes it to MAX_DIAG_FILES. The
// stamp is the local time on `clock`, YYYYMMDD-HHMMSS-mmm. Returns the common path prefix of
// the two files. Never fails: problems of the file system are ignored, since keeping copies
// must never stop a send.
std::string keep(const std::filesystem::path& dir, const util::Clock& clock, std::string_view label,
                 std::string_view request, std::string_view reply);

// Deletes the alphabetically first regular files of `dir` until at most `max_files` remain;
// a file that cannot be deleted is skipped. Never fails.
void prune_folder(const std::filesystem::path& dir, size_t max_files = MAX_DIAG_FILES);

}  // namespace ov::pipeline
