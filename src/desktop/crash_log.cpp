#include "desktop/crash_log.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "app/config.h"
#include "platform/crash_report.h"

namespace ov::desktop {
namespace {

// Set once a failure has been written, so that the abort that follows an uncaught exception
// does not replace its report with a bare "Aborted".
std::atomic<bool> failure_recorded{false};
std::terminate_handler previous_terminate = nullptr;
// Copied when recording starts, so the crash path never has to make the key.
std::string run_key;

std::string readable_type_name(const std::type_info* type) {
  if (!type) return "unknown exception";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

std::string blank_out(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) text.replace(at, secret.size(), "…");
  return text;
}

void record_once(std::string_view type, std::string_view message, std::string_view trace) {
  if (failure_recorded.exchange(true)) return;
  log_crash(type, message, trace);
}

// No handler anywhere: the C++ runtime calls this before unwinding, so the stack still shows
// where the exception was thrown.
[[noreturn]] void on_terminate() {
  std::string type = "std::terminate";
  std::string message = "the program ended without an exception";
  if (std::exception_ptr failure = std::current_exception()) {
    type = readable_type_name(abi::__cxa_current_exception_type());
    message.clear();
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  record_once(type, message, platform::stack_trace());
  if (previous_terminate) previous_terminate();
  std::abort();
}

void on_crash(const char* what) { record_once("crash", what ? what : "", platform::stack_trace()); }

}  // namespace

std::filesystem::path crash_log_path() {
  std::filesystem::path folder = platform::private_user_folder();
  return folder.empty() ? folder : folder / CRASH_LOG_NAME;
}

std::string crash_text(std::string_view type, std::string_view message, std::string_view trace,
                       const std::string& local_key) {
  std::string text = std::string(app::APP_NAME) + " failed to start:\n\n";
  text += std::string(type) + ": " + std::string(message) + "\n\n";
  text += "Stack trace, innermost call first:\n";
  text += trace.empty() ? std::string("  (not available)\n") : std::string(trace);
  return blank_out(std::move(text), local_key);
}

std::filesystem::path log_crash(std::string_view type, std::string_view message, std::string_view trace) {
  std::filesystem::path file = crash_log_path();
  if (file.empty() || !platform::replace_private_file(file, crash_text(type, message, trace, run_key))) return {};
  return file;
}

void record_failures(std::string local_key) {
  run_key = std::move(local_key);
  previous_terminate = std::set_terminate(on_terminate);
  platform::on_crash(on_crash);
}

}  // namespace ov::desktop
