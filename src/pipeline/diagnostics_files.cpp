#include "pipeline/diagnostics_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/local_clock.h"
#include "util/path_text.h"

namespace ov::pipeline {
namespace {

// YYYYMMDD-HHMMSS-mmm in local time.
std::string copy_stamp(const util::Clock& clock) {
  return util::time_text(platform::local_time(clock.wall_time()), "%Y%m%d-%H%M%S-%L");
}

std::filesystem::path with_suffix(std::filesystem::path prefix, const char* suffix) {
  prefix += suffix;
  return prefix;
}

// The copies hold whole vouchers: the user's own to read.
void write_quietly(const std::filesystem::path& path, std::string_view content) {
  (void)platform::write_file_privately(path, content);  // a copy that cannot be written is lost
}

}  // namespace

std::filesystem::path diagnostics_dir(const std::filesystem::path& data_dir) {
  std::filesystem::path dir = data_dir / DIAGNOSTICS_FOLDER;
  platform::make_private_folder(dir);
  return dir;
}

std::string failed_reply(const tally::TallyError& error) {
  return "FAILED: " + std::string(error.what()) + " (" + error.kind() + ")";
}

std::string batch_label(int number) {
  char text[24];
  std::snprintf(text, sizeof text, "batch%02d", number);
  return text;
}

std::string keep(const std::filesystem::path& dir, const util::Clock& clock, std::string_view label,
                 std::string_view request, std::string_view reply) {
  std::filesystem::path prefix = dir / (copy_stamp(clock) + "-" + std::string(label));
  try {
    platform::make_private_folder(dir);
    write_quietly(with_suffix(prefix, ".request.xml"), request);
    write_quietly(with_suffix(prefix, ".reply.txt"), reply);
    prune_folder(dir);
  } catch (const std::exception&) {
    // A copy that cannot be written is lost; the send goes on.
  }
  return util::path_to_utf8(prefix);
}

void prune_folder(const std::filesystem::path& dir, size_t max_files) {
  try {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      if (it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    if (files.size() <= max_files) return;
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().u8string() < b.filename().u8string(); });
    size_t remaining = files.size();
    for (const auto& file : files) {
      if (remaining <= max_files) break;
      std::error_code remove_ec;
      if (std::filesystem::remove(file, remove_ec)) --remaining;
    }
  } catch (const std::exception&) {
    // Pruning is housekeeping: a folder that cannot be read keeps its files.
  }
}

}  // namespace ov::pipeline
