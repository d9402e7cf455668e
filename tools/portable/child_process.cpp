/*
 * Runs a program with its standard output on a pipe, written once with Win32 calls and once with
 * POSIX ones. The constructor gives the child the writing end, read_line gathers chunks in buffer_
 * and hands out whole lines, and kill, wait or stop collects the ended process. Whichever of these
 * comes first sets ended_; after that kill returns false and the other two -1, so a process is not
 * waited for twice. The destructor goes through kill, so a child still running does not outlive
 * the object.
 */
#include "tools/portable/child_process.h"

#include <stdexcept>

#include "tools/portable/stop_signals.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>

#include "platform/ui_automation.h"
#include "platform/win32/win_support.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace ov::portable {
namespace {

// Takes the first whole line out of `buffer`, without its line break (a Windows child writes
// "\r\n").
std::optional<std::string> take_line(std::string& buffer) {
  size_t end = buffer.find('\n');
  // An unfinished line stays in the buffer until its "\n" arrives. "a\r\nb" gives "a" and leaves
  // "b" for a later call.
  if (end == std::string::npos) return std::nullopt;
  std::string line = buffer.substr(0, end);
  buffer.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

#ifdef _WIN32
using platform::win32::narrow;
using platform::win32::UniqueHandle;
using platform::win32::wide;

struct ChildProcess::System {
  UniqueHandle process;
  UniqueHandle output;  // reading end of the child's standard output
  std::uint32_t pid = 0;
};

namespace {

// This process's environment with the changes, as a block for CreateProcessW.
std::wstring environment_block(const std::map<std::string, std::string>& env) {
  // The system's block is a run of null-terminated strings closed by an empty one, so the loop
  // steps over each string and its null until it meets that empty string.
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : env) {
    entries = platform::environment_with(std::move(entries), wide(name), wide(value));
    // With an empty value the entry "NAME=" is erased, so the child finds no such variable instead
    // of an empty one.
    if (value.empty()) std::erase(entries, wide(name) + L"=");
  }
  std::wstring out;
  for (const auto& e : entries) out += e + L'\0';
  // CreateProcessW finds the end of the block by a second null: A=1 and B=2 become "A=1\0B=2\0\0".
  return out + L'\0';
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::filesystem::path& error_file)
    : system_(std::make_unique<System>()) {
  // Handles made with this can be inherited by the child, which the writing end and the error file
  // need.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle write_end;
  if (!CreatePipe(system_->output.out(), write_end.out(), &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
  // The reading end must stay with this process alone. A copy in the child would keep the pipe
  // open from the reading side even after this process is gone.
  SetHandleInformation(system_->output.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // With this flag all three standard handles are taken from the structure, so input and error are
  // filled in even when they are simply ours.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end.get();
  UniqueHandle errors;
  if (!error_file.empty()) {
    *errors.out() = CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errors.get() == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + narrow(error_file.wstring()));
  }
  startup.hStdError = error_file.empty() ? GetStdHandle(STD_ERROR_HANDLE) : errors.get();
  // CreateProcessW may write into its command line, so it gets a string of our own and not a
  // constant.
  std::wstring command = platform::win32::command_line(program.wstring(), args);
  std::wstring block = environment_block(env);
  PROCESS_INFORMATION info{};
  // TRUE lets the inheritable handles through to the child, and the flag says that the environment
  // block is UTF-16.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                      block.data(), nullptr, &startup, &info))
    throw std::runtime_error("cannot start " + narrow(program.wstring()));
  CloseHandle(info.hThread);
  *system_->process.out() = info.hProcess;
  system_->pid = info.dwProcessId;
}

std::uint32_t ChildProcess::pid() const { return system_->pid; }

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Lines already buffered are handed out first, even with a wait of zero or after the child has
    // ended.
    if (auto line = take_line(buffer_)) return line;
    DWORD available = 0;
    // A read from this pipe has no time limit, so the loop peeks first and sleeps 10 ms while
    // nothing is there. The peek fails once the child's end is closed and the pipe is drained,
    // which ends the reading.
    if (!PeekNamedPipe(system_->output.get(), nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
    if (available == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      Sleep(10);
      continue;
    }
    char chunk[4096];
    DWORD got = 0;
    // Asking for no more than is available keeps ReadFile from blocking past the deadline.
    if (!ReadFile(system_->output.get(), chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) || got == 0)
      return std::nullopt;
    buffer_.append(chunk, got);
  }
}

bool ChildProcess::kill() {
  if (ended_) return false;
  ended_ = true;
  // A wait of zero only looks: a time-out means that the process had not ended before the call
  // below.
  bool running = WaitForSingleObject(system_->process.get(), 0) == WAIT_TIMEOUT;
  TerminateProcess(system_->process.get(), 137);
  // TerminateProcess only starts the ending, so this waits until the process is really gone.
  WaitForSingleObject(system_->process.get(), INFINITE);
  return running;
}

int ChildProcess::wait() {
  if (ended_) return -1;
  ended_ = true;
  WaitForSingleObject(system_->process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(system_->process.get(), &code);
  return static_cast<int>(code);
}

int ChildProcess::stop() {
  if (ended_) return -1;
  // ended_ is set only once the child has stopped within 30 seconds. If the request fails or the
  // time runs out it is still false, as kill below needs: otherwise it would return without doing
  // anything.
  if (request_stop(system_->pid) && WaitForSingleObject(system_->process.get(), 30000) == WAIT_OBJECT_0) {
    ended_ = true;
    DWORD code = 0;
    GetExitCodeProcess(system_->process.get(), &code);
    return static_cast<int>(code);
  }
  kill();
  return -1;
}

#else

struct ChildProcess::System {
  pid_t pid = -1;
  int output = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::filesystem::path& error_file)
    : system_(std::make_unique<System>()) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // The child's environment: ours with the changes, built before spawning.
  std::map<std::string, std::string> merged;
  // Each entry is split at its first "=", so "A=b=c" becomes A with the value "b=c". The map keeps
  // one entry per name, which lets the changes replace inherited values.
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) merged[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
  // These hold pointers into the strings of `entries` and `arguments`, so neither list may change
  // between here and posix_spawn. Both arrays end with a null pointer.
  std::vector<char*> envp, argv;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::vector<std::string> arguments{path};
  arguments.insert(arguments.end(), args.begin(), args.end());
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in order: the pipe has to become its standard output before the
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (!error_file.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn returns an error number directly, zero for success, and does not report through
  // errno.
  int failed = posix_spawn(&system_->pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  // Our copy of the writing end is closed next, whether or not the start worked. While it stayed
  // open, read would never report the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (failed) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + path);
  }
  system_->output = fds[0];
}

std::uint32_t ChildProcess::pid() const { return static_cast<std::uint32_t>(system_->pid); }

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (auto line = take_line(buffer_)) return line;
    // Each round polls only for the time left, so a child that sends pieces without a line break
    // cannot stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{system_->output, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = ::read(system_->output, chunk, sizeof chunk);
    // Zero means that the child closed its output; poll reports that as ready too.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, size_t(n));
  }
}

bool ChildProcess::kill() {
  if (ended_) return false;
  ended_ = true;
  ::kill(system_->pid, SIGKILL);
  // A child that ended earlier keeps its process id until waitpid collects it, so the signal could
  // not have reached another process.
  int status = 0;
  ::waitpid(system_->pid, &status, 0);
  // The status tells who was first: a child that had already exited with 0 gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int ChildProcess::wait() {
  if (ended_) return -1;
  ended_ = true;
  int status = 0;
  ::waitpid(system_->pid, &status, 0);
  // An exit code is returned as it is and a signal as 128 plus its number, as shells do: SIGTERM,
  // 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ChildProcess::stop() {
  if (ended_) return -1;
  ended_ = true;
  // Here the wait that follows has no time limit and no kill behind it, unlike the Windows branch.
  request_stop(pid());
  int status = 0;
  ::waitpid(system_->pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif

ChildProcess::~ChildProcess() {
  // Returns at once when the child was already collected; otherwise it ends the child and collects
  // it, leaving no zombie.
  kill();
#ifndef _WIN32
  ::close(system_->output);
#endif
}

}  // namespace ov::portable
