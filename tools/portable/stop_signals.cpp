/*
 * Lets a thread block until the process is asked to stop, with one of two mechanisms picked at
 * compile time. On Windows, the console handler or another process sets an event named after the
 * process id; elsewhere the signals stay blocked and sigwait collects one.
 */
#include "tools/portable/stop_signals.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace ov::portable {
namespace {

std::wstring stop_event_name(std::uint32_t pid) { return L"Local\\ov-stop-" + std::to_wstring(pid); }

HANDLE stop_event() {
  // Manual reset: once set it stays set, so a wait() that begins after the request returns at
  // once.
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, stop_event_name(GetCurrentProcessId()).c_str());
  return event;
}

BOOL WINAPI on_console_event(DWORD) {
  SetEvent(stop_event());
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  // Creates the event now, because request_stop in another process can only open an existing one.
  stop_event();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void StopSignals::wait() { WaitForSingleObject(stop_event(), INFINITE); }

bool request_stop(std::uint32_t pid) {
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, stop_event_name(pid).c_str());
  if (!event) return false;
  bool ok = SetEvent(event) != FALSE;
  CloseHandle(event);
  return ok;
}

}  // namespace ov::portable
#else
#include <pthread.h>
#include <signal.h>

namespace ov::portable {
namespace {

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

// Blocked for this thread and every thread started after it, so only wait() receives them.
StopSignals::StopSignals() {
  sigset_t set = stop_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void StopSignals::wait() {
  sigset_t set = stop_set();
  int received = 0;
  sigwait(&set, &received);
}

bool request_stop(std::uint32_t pid) { return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

}  // namespace ov::portable
#endif
