// A helper the win32 platform suite starts as a child process, so that what one process does
// (a mutex, a window, a command line) is seen from another.
//   platform_probe args FILE ARG...   writes each argument it received, UTF-8, one per line
//   platform_probe mutex NAME         exit 0 when the named mutex exists, 1 when not
//   platform_probe window TITLE       shows a window titled TITLE until killed
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/win32/win_support.h"

namespace {

using ov::platform::win32::narrow;

int write_arguments(int argc, wchar_t** argv) {
  std::wstring target = std::wstring(argv[2]) + L".tmp";
  {
    std::ofstream out(target.c_str(), std::ios::binary);
    for (int i = 3; i < argc; ++i) out << narrow(argv[i]) << '\n';
  }
  // Renamed into place, so the suite never reads a half-written file.
  return MoveFileExW(target.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}

int mutex_exists(const wchar_t* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (!mutex) return 1;
  CloseHandle(mutex);
  return 0;
}

int show_window(const wchar_t* title) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OvPlatformProbe";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 64;
  std::wstring command = argv[1];
  if (command == L"args") return write_arguments(argc, argv);
  if (command == L"mutex") return mutex_exists(argv[2]);
  if (command == L"window") return show_window(argv[2]);
  return 64;
}
