// A stand-in for tally.exe in the Windows tests: one visible top-level window titled
// "TallyPrime" that closes on WM_CLOSE, or, started with "--ask", ignores it the way TallyPrime
// does while it asks the user whether to quit.
#include <windows.h>

#include <cwchar>

namespace {

bool ignore_close = false;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CLOSE && ignore_close) return 0;
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

int main() {
  ignore_close = std::wcsstr(GetCommandLineW(), L"--ask") != nullptr;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"OvStandInTally";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"OvStandInTally", L"TallyPrime", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                            instance, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
