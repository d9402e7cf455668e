#include "app/state_lock.h"

#include <chrono>

#include "platform/file_lock.h"
#include "platform/local_clock.h"
#include "util/json.h"
#include "util/path_text.h"

namespace ov::app {
namespace {

std::string local_time_text(const util::Clock& clock) {
  return util::time_text(platform::local_time(clock.wall_time()), "%d-%m-%Y %H:%M:%S");
}

std::string holder_text(const StateHolder& h) {
  return Json{{"program", h.program}, {"port", h.port}, {"pid", h.pid}, {"started", h.started}}.dump() + "\n";
}

// What a lock file says; empty fields for whatever it does not (a holder that has not written
// yet, a damaged file).
StateHolder holder_from(const std::optional<std::string>& text) {
  StateHolder h;
  if (!text) return h;
  const Json j = Json::parse(*text, nullptr, false);
  if (!j.is_object()) return h;
  auto str = [&](const char* key) { return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : ""; };
  auto num = [&](const char* key) -> std::int64_t {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<std::int64_t>() : 0;
  };
  h.program = str("program");
  h.started = str("started");
  h.port = static_cast<int>(num("port"));
  h.pid = num("pid");
  return h;
}

std::string held_text(const StateHolder& holder, const std::filesystem::path& folder) {
  return "The connector's records in " + util::path_to_utf8(folder) + " are in use by " + describe(holder) + ".";
}

}  // namespace

StateHolder this_process(std::string program, int port, const util::Clock& clock) {
  return StateHolder{std::move(program), port, platform::current_process_id(), local_time_text(clock)};
}

std::string describe(const StateHolder& h) {
  std::string text = h.program.empty() ? "another copy of the connector" : h.program;
  if (h.port > 0) text += " on port " + std::to_string(h.port);
  std::string details;
  if (h.pid > 0) details = "process " + std::to_string(h.pid);
  if (!h.started.empty()) details += (details.empty() ? "started " : ", started ") + h.started;
  if (!details.empty()) text += " (" + details + ")";
  return text;
}

StateFolderHeld::StateFolderHeld(StateHolder holder, const std::filesystem::path& folder)
    : std::runtime_error(held_text(holder, folder)), holder_(std::move(holder)) {}

std::filesystem::path StateLock::path_for(const std::filesystem::path& state_file) {
  return state_file.parent_path() / (state_file.stem().string() + ".lock");
}

StateLock::StateLock(const std::filesystem::path& state_file, const StateHolder& holder)
    : state_file_(state_file), holder_(holder) {
  (void)take();
}

bool StateLock::take() {
  if (lock_ && lock_->held()) return true;
  const std::filesystem::path folder = state_file_.parent_path();
  if (!folder.empty()) platform::make_private_folder(folder);
  const std::filesystem::path path = path_for(state_file_);
  lock_ = std::make_unique<platform::FileLock>(path);
  if (lock_->held()) {
    (void)lock_->write(holder_text(holder_));  // word for the others; the lock holds without it
    return true;
  }
  if (lock_->failure().empty()) throw StateFolderHeld(holder_from(platform::read_lock_file(path)), folder);
  return false;
}

std::optional<std::string> StateLock::refusal() {
  try {
    (void)take();  // a lock file that still cannot be opened: the write itself fails and says why
  } catch (const StateFolderHeld& held) {
    return "not saved: " + describe(held.holder()) + " is using these records now";
  }
  return std::nullopt;
}

StateLock::~StateLock() = default;

}  // namespace ov::app
