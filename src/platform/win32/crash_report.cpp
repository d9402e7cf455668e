#include "platform/crash_report.h"

#include <windows.h>

#include <cstdio>
#include <fstream>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

void (*crash_recorder)(const char*) = nullptr;

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  if (crash_recorder) {
    char what[64];
    std::snprintf(what, sizeof what, "Windows exception 0x%08lX", info ? info->ExceptionRecord->ExceptionCode : 0ul);
    crash_recorder(what);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

fs::path private_user_folder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return {};
  return fs::path(std::wstring(buffer, n));
}

bool replace_private_file(const fs::path& file, std::string_view text) {
  // The user's temporary folder is the user's own; the file inherits its protection.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

std::string stack_trace() {
  void* frames[62];
  USHORT count = CaptureStackBackTrace(1, 62, frames, nullptr);
  std::string out;
  for (USHORT i = 0; i < count; ++i) {
    HMODULE module = nullptr;
    char line[MAX_PATH + 64];
    wchar_t name[MAX_PATH] = L"?";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(frames[i]), &module))
      GetModuleFileNameW(module, name, MAX_PATH);
    std::string file = win32::narrow(fs::path(name).filename().wstring());
    std::snprintf(line, sizeof line, "  %s+0x%llx\n", file.c_str(),
                  static_cast<unsigned long long>(reinterpret_cast<const char*>(frames[i]) -
                                                  reinterpret_cast<const char*>(module)));
    out += line;
  }
  return out;
}

void on_crash(void (*record)(const char* what)) {
  crash_recorder = record;
  SetUnhandledExceptionFilter(on_unhandled_exception);
}

}  // namespace ov::platform
