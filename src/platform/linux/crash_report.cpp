#include "platform/crash_report.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

// A folder that is this user's and that no one else may write into.
bool private_folder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "binary(mangled+0x12) [0x...]" with the mangled name made readable where it can be.
std::string readable_frame(const char* symbol) {
  std::string line(symbol);
  size_t open = line.find('(');
  size_t plus = line.find('+', open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
  std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !name) return line;
  return line.substr(0, open + 1) + name.get() + line.substr(plus);
}

void (*crash_recorder)(const char*) = nullptr;

extern "C" void on_fatal_signal(int number) {
  // Back to the default first, so a crash inside the recorder ends the process.
  ::signal(number, SIG_DFL);
  if (crash_recorder) crash_recorder(::strsignal(number));
  ::raise(number);
}

}  // namespace

fs::path private_user_folder() {
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && fs::path(runtime).is_absolute() && private_folder(runtime)) return runtime;
  const std::string home = variable("HOME");
  if (home.empty() || !fs::path(home).is_absolute()) return {};
  const fs::path cache = fs::path(home) / ".cache";
  ::mkdir(cache.c_str(), 0700);  // fails harmlessly when it exists; checked below
  return private_folder(cache) ? cache : fs::path();
}

bool replace_private_file(const fs::path& file, std::string_view text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat info {};
  bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
  bool written = ours && ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0;
  for (size_t done = 0; written && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) written = false;
    else done += size_t(n);
  }
  ::close(fd);
  return written;
}

std::string stack_trace() {
  void* frames[64];
  int count = ::backtrace(frames, 64);
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, count), std::free);
  if (!symbols) return "";
  std::string out;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) out += "  " + readable_frame(symbols.get()[i]) + "\n";
  return out;
}

void on_crash(void (*record)(const char* what)) {
  crash_recorder = record;
  for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(number, on_fatal_signal);
}

}  // namespace ov::platform
