#include "platform/elevated_powershell.h"

#include <windows.h>
#include <shellapi.h>

#include <cmath>

#include "platform/ui_automation.h"
#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

using win32::UniqueHandle;

// Windows PowerShell from the system folder, never one found on the search path.
std::wstring powershell_path() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

}  // namespace

ElevatedRun run_elevated_powershell(std::string_view script, double timeout_seconds) {
  std::wstring program = powershell_path();
  if (program.empty()) return ElevatedRun::declined;
  std::string parameters;
  for (const auto& a : elevated_script_arguments(script)) {
    if (!parameters.empty()) parameters += ' ';
    parameters += quote_windows_argument(a);
  }
  std::wstring wparameters = win32::wide(parameters);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = wparameters.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info) || !info.hProcess) return ElevatedRun::declined;
  UniqueHandle process(info.hProcess);

  double ms = std::fmax(0.0, std::fmin(timeout_seconds, 3600.0)) * 1000.0;
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(ms)) == WAIT_OBJECT_0) return ElevatedRun::finished;
  // A copy that outlives its time must not land later, after the caller reported a failure.
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), 5000);
  return ElevatedRun::timed_out;
}

}  // namespace ov::platform
