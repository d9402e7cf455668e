/*
 * Runs a program as a child with pipes on its standard input and output, and collects its exit
 * status. Output passes through buffer_, which read_line() and read_rest() share, so bytes read
 * beyond one line stay for the next call. The methods that reap the child share reaped_: once
 * waitpid() has given the status, the pid may pass to another process and must not be signalled or
 * waited for again.
 */
#include "connector_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ov::e2e {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& error_file,
                           bool unset_empty) {
  int fds[2], in[2];
  if (::pipe(fds) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The child leaves this branch only through execv() or _exit(); running on would leave a second
  // copy of the calling program.
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(in[0], STDIN_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(in[0]);
    ::close(in[1]);
    if (!error_file.empty()) {
      int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // If the file cannot be opened, the child keeps the standard error it inherited.
      if (err >= 0) ::dup2(err, STDERR_FILENO);
    }
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    for (const auto& [name, value] : env) {
      if (unset_empty && value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(in[0]);
  // This process has just closed its copy of the output's write end; while that stayed open,
  // read() would never report the end of output.
  out_fd_ = fds[0];
  in_fd_ = in[1];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) kill_and_reap();
  if (out_fd_ >= 0) ::close(out_fd_);
  if (in_fd_ >= 0) ::close(in_fd_);
}

void ChildProcess::write_line(const std::string& line) {
  // A child that died must fail the test with its story, not end the test program by SIGPIPE.
  static const bool pipe_signal_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipe_signal_ignored;
  std::string text = line + "\n";
  if (::write(in_fd_, text.data(), text.size()) != ssize_t(text.size())) throw std::runtime_error("write to the child failed");
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // A child ended by SIGKILL (9) gives 137.
      return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    // A child reaped earlier gives nothing at once, without waiting.
    if (reaped_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(20000);
  }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Looking in the buffer before the clock returns a complete line already held even when `wait`
    // is zero.
    if (size_t end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    // Recomputed each round, so output arriving in pieces cannot stretch the total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
    // An unfinished last line stays in buffer_, where read_rest() can still fetch it.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, size_t(n));
  }
}

std::string ChildProcess::read_rest(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[4096];
    ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer_.append(chunk, size_t(n));
  }
  return std::exchange(buffer_, std::string());
}

int ChildProcess::wait_exit(std::chrono::milliseconds wait) {
  if (reaped_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int status = 0;
  // With WNOHANG, 0 means the child is still running.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill_and_reap();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::kill_and_reap() {
  if (reaped_) return 0;
  ::kill(pid_, SIGKILL);
  // A child that had already exited keeps its own status, since SIGKILL no longer affects it: a
  // normal exit returns 0, a child killed here 9.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  reaped_ = true;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace ov::e2e
