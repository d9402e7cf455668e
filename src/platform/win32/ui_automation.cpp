#include "platform/ui_automation.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

using win32::UniqueHandle;

constexpr size_t MAX_OUTPUT_BYTES = 1 << 20;  // far more than any message holds; the rest is drained
constexpr DWORD POLL_MS = 20;
constexpr DWORD PIPE_BYTES = 65536;

// Windows PowerShell from the system folder, so a powershell.exe lying in the current or the
// program's folder is never the one started.
std::wstring powershell_path() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring path(dir, n);
  path += L"\\WindowsPowerShell\\v1.0\\powershell.exe";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  return path;
}

// This process's environment plus the title, as a block for CreateProcessW.
std::wstring environment_block(const std::string& title) {
  std::vector<std::wstring> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  entries = environment_with(std::move(entries), win32::wide(DIALOG_TITLE_VARIABLE), win32::wide(title));
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

enum class PipeState { read_some, empty, closed };

// Reads what the pipe holds now without blocking. `closed` once the writer is gone and the
// pipe is empty.
PipeState read_available(HANDLE pipe, std::string& out) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return PipeState::closed;
  if (available == 0) return PipeState::empty;
  char chunk[16384];
  DWORD got = 0;
  if (!ReadFile(pipe, chunk, std::min<DWORD>(available, sizeof(chunk)), &got, nullptr) || got == 0)
    return PipeState::closed;
  if (out.size() < MAX_OUTPUT_BYTES) out.append(chunk, std::min<size_t>(got, MAX_OUTPUT_BYTES - out.size()));
  return PipeState::read_some;
}

// A handle list for the child: it inherits exactly `handles` and nothing else this process
// holds, so children started on other threads at the same time never keep our pipe open.
class InheritList {
 public:
  InheritList(HANDLE* handles, size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialised_ = true;
    ok_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                    nullptr, nullptr) != FALSE;
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (initialised_) DeleteProcThreadAttributeList(get());
  }
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

 private:
  std::vector<unsigned char> storage_;
  bool initialised_ = false;
  bool ok_ = false;
};

}  // namespace

std::optional<std::string> run_dialog_text_script(const std::string& title, double timeout_seconds) {
  std::wstring program = powershell_path();
  if (program.empty()) return std::nullopt;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle read_end, write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, PIPE_BYTES)) return std::nullopt;
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  UniqueHandle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!null_device.valid()) return std::nullopt;

  HANDLE inherited[] = {write_end.get(), null_device.get()};
  InheritList inherit(inherited, 2);
  if (!inherit.ok()) return std::nullopt;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_device.get();
  startup.StartupInfo.hStdOutput = write_end.get();
  startup.StartupInfo.hStdError = null_device.get();
  startup.lpAttributeList = inherit.get();

  std::wstring cmd = win32::command_line(program, dialog_text_arguments());
  std::wstring env = environment_block(title);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, env.data(),
                      nullptr, &startup.StartupInfo, &info))
    return std::nullopt;
  UniqueHandle process(info.hProcess), thread(info.hThread);
  // Only the child holds the writing end now, so the pipe breaks when it ends.
  write_end.reset();
  null_device.reset();

  ULONGLONG budget_ms = static_cast<ULONGLONG>(std::fmax(0.0, std::fmin(timeout_seconds, 3600.0)) * 1000.0);
  ULONGLONG deadline = GetTickCount64() + budget_ms;
  std::string out;
  for (PipeState state; (state = read_available(read_end.get(), out)) != PipeState::closed;) {
    if (GetTickCount64() >= deadline) {
      TerminateProcess(process.get(), 1);
      return std::nullopt;
    }
    if (state == PipeState::empty) Sleep(POLL_MS);
  }
  ULONGLONG now = GetTickCount64();
  DWORD wait_ms = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
  if (WaitForSingleObject(process.get(), wait_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    return std::nullopt;
  }
  return out;
}

}  // namespace ov::platform
