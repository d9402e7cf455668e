// The tray on Windows: a notification-area icon (Shell_NotifyIconW) with its menu, served by a
// hidden window on a thread of its own.
#include <windows.h>
#include <shellapi.h>

#include <future>
#include <thread>

#include "desktop/tray.h"
#include "desktop/win32/icon.h"
#include "platform/win32/win_support.h"

namespace ov::desktop {
namespace {

using platform::win32::wide;

constexpr wchar_t TRAY_CLASS[] = L"OrdovanConnectorTray";
constexpr UINT ICON_MESSAGE = WM_APP + 10;  // what the shell sends about the icon
constexpr UINT ICON_ID = 1;

class NotifyTray final : public Tray {
 public:
  explicit NotifyTray(TraySettings settings) : settings_(std::move(settings)) {
    std::promise<void> ready;
    std::future<void> created = ready.get_future();
    // Detached: the tray thread ends with the process.
    std::thread([this, &ready] { serve(ready); }).detach();
    created.wait();
  }

  void stop() override { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

 private:
  void serve(std::promise<void>& ready) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &NotifyTray::procedure;
    type.hInstance = instance;
    type.lpszClassName = TRAY_CLASS;
    RegisterClassExW(&type);
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    icon_ = win32::icon_from(tray_image(settings_.logo));
    // A hidden top-level window rather than a message-only one: only those hear that the
    // taskbar was made again (after Explorer restarts) and put the icon back.
    hwnd_ = CreateWindowExW(0, TRAY_CLASS, wide(settings_.id).c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    add_icon();
    ready.set_value();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  NOTIFYICONDATAW icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = ICON_ID;
    return data;
  }

  void add_icon() {
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
    data.uCallbackMessage = ICON_MESSAGE;
    data.hIcon = icon_;
    lstrcpynW(data.szTip, wide(settings_.tooltip).c_str(), ARRAYSIZE(data.szTip));
    Shell_NotifyIconW(NIM_ADD, &data);
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    if (!settings_.notice.empty() && !notice_shown_) show_notice();
  }

  void show_notice() {
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    lstrcpynW(data.szInfoTitle, wide(settings_.tooltip).c_str(), ARRAYSIZE(data.szInfoTitle));
    lstrcpynW(data.szInfo, wide(settings_.notice).c_str(), ARRAYSIZE(data.szInfo));
    notice_shown_ = Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  }

  void run_item(size_t index) {
    if (index < settings_.menu.size() && settings_.menu[index].enabled && settings_.menu[index].action) settings_.menu[index].action();
  }

  void run_default() {
    for (size_t i = 0; i < settings_.menu.size(); ++i)
      if (settings_.menu[i].is_default) run_item(i);
  }

  void show_menu() {
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < settings_.menu.size(); ++i) {
      const TrayItem& item = settings_.menu[i];
      AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), UINT_PTR(i + 1), wide(item.label).c_str());
      if (item.is_default) SetMenuDefaultItem(menu, UINT(i + 1), FALSE);
    }
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its window is in front.
    SetForegroundWindow(hwnd_);
    UINT chosen = UINT(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen > 0) run_item(chosen - 1);
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == ICON_MESSAGE) {
      switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU: show_menu(); break;
        case NIN_SELECT:
        case NIN_KEYSELECT: run_default(); break;
      }
      return 0;
    }
    if (message == taskbar_created_ && taskbar_created_ != 0) {
      add_icon();
      return 0;
    }
    switch (message) {
      case WM_CLOSE: {
        NOTIFYICONDATAW data = icon_data();
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(hwnd_);
        return 0;
      }
      case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
  }

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<NotifyTray*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<NotifyTray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
  }

  const TraySettings settings_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  UINT taskbar_created_ = 0;
  bool notice_shown_ = false;  // the notice goes once, not again when the taskbar comes back
};

}  // namespace

std::unique_ptr<Tray> start_tray(TraySettings settings) { return std::make_unique<NotifyTray>(std::move(settings)); }

}  // namespace ov::desktop
