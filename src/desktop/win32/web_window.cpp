// The window on Windows: a top-level window holding a WebView2 controller.
#include <windows.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "app/config.h"
#include "desktop/navigation.h"
#include "desktop/win32/com_handler.h"
#include "desktop/win32/icon.h"
#include "desktop/win32/webview2.h"
#include "desktop/window.h"
#include "platform/desktop.h"
#include "platform/program.h"
#include "platform/win32/win_support.h"

namespace ov::desktop {
namespace {

namespace wv = webview2;
using platform::win32::narrow;
using platform::win32::wide;

constexpr wchar_t WINDOW_CLASS[] = L"OrdovanConnectorWindow";
// Asked of the window's thread by the others.
constexpr UINT SHOW_MESSAGE = WM_APP + 1;
constexpr UINT HIDE_MESSAGE = WM_APP + 2;
constexpr UINT DESTROY_MESSAGE = WM_APP + 3;

COLORREF colorref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::string take_string(LPWSTR text) {
  std::string out = text ? narrow(text) : std::string();
  CoTaskMemFree(text);
  return out;
}

// The loader from the program's own folder or the system's, never from the current folder.
wv::CreateEnvironmentFunction load_webview_loader() {
  HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!loader)
    throw WebViewUnavailable("The Microsoft Edge WebView2 loader (WebView2Loader.dll) is not beside the program");
  auto create = reinterpret_cast<wv::CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!create) throw WebViewUnavailable("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
  return create;
}

class WebViewWindow final : public Window {
 public:
  // The web view's loader is found before the window is made, so a computer without it never
  // sees an empty window.
  explicit WebViewWindow(const WindowSettings& settings) : settings_(settings) {
    wv::CreateEnvironmentFunction create = load_webview_loader();
    create_window();
    start_web_view(create);
  }

  void show() override { PostMessageW(hwnd_, SHOW_MESSAGE, 0, 0); }
  void hide() override { PostMessageW(hwnd_, HIDE_MESSAGE, 0, 0); }
  void destroy() override { PostMessageW(hwnd_, DESTROY_MESSAGE, 0, 0); }
  void set_close_handler(std::function<bool()> close) override { close_ = std::move(close); }

  void run() override {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

 private:
  void create_window() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    icon_ = win32::icon_from(tray_image(settings_.icon));
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &WebViewWindow::procedure;
    type.hInstance = instance;
    type.hIcon = icon_;
    type.hIconSm = icon_;
    type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW, in wide characters
    type.hbrBackground = CreateSolidBrush(colorref(settings_.background));
    type.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&type);
    hwnd_ = CreateWindowExW(0, WINDOW_CLASS, wide(settings_.title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            settings_.width, settings_.height, nullptr, nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("The window could not be created");
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
  }

  void start_web_view(wv::CreateEnvironmentFunction create) {
    // The runtime's own files (cache, cookies) in the user's application data, not beside
    // the program, where a user may not write.
    const std::wstring data = (settings_.data_dir / "WebView2").wstring();
    auto* done = new win32::ComHandler<wv::EnvironmentCompletedHandler, HRESULT, wv::Environment*>(
        wv::IID_EnvironmentCompletedHandler, [this](HRESULT result, wv::Environment* environment) {
          if (FAILED(result) || !environment) return report("the WebView2 environment did not start", result);
          auto* made = new win32::ComHandler<wv::ControllerCompletedHandler, HRESULT, wv::Controller*>(
              wv::IID_ControllerCompletedHandler,
              [this](HRESULT made_result, wv::Controller* controller) { return on_controller(made_result, controller); });
          HRESULT asked = environment->CreateCoreWebView2Controller(hwnd_, made);
          made->Release();
          return asked;
        });
    HRESULT result = create(nullptr, data.c_str(), nullptr, done);
    done->Release();
    if (FAILED(result)) {
      DestroyWindow(hwnd_);
      throw WebViewUnavailable("The Microsoft Edge WebView2 Runtime is not installed");
    }
  }

  HRESULT report(const char* what, HRESULT result) {
    std::cerr << app::APP_NAME << ": " << what << " (0x" << std::hex << static_cast<unsigned long>(result) << std::dec << ")\n";
    return S_OK;
  }

  HRESULT on_controller(HRESULT result, wv::Controller* controller) {
    if (FAILED(result) || !controller) return report("the web view could not be made", result);
    controller_ = controller;
    controller_->AddRef();
    controller_->get_CoreWebView2(&view_);
    if (!view_) return report("the web view has no browser", E_FAIL);
    wv::Controller2* with_colour = nullptr;
    if (SUCCEEDED(controller_->QueryInterface(wv::IID_Controller2, reinterpret_cast<void**>(&with_colour)))) {
      const std::uint32_t c = settings_.background;
      with_colour->put_DefaultBackgroundColor(wv::Colour{255, BYTE(c >> 16), BYTE(c >> 8), BYTE(c)});
      with_colour->Release();
    }
    configure_settings();
    watch_navigation();
    fit_to_window();
    return view_->Navigate(wide(settings_.url).c_str());
  }

  void configure_settings() {
    wv::Settings* settings = nullptr;
    if (FAILED(view_->get_Settings(&settings)) || !settings) return;
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);  // it would show link addresses
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    settings->Release();
  }

  // Carries out the verdict on a navigation; true when it must be cancelled.
  bool refuse(const std::string& uri, bool clicked, bool new_window) {
    switch (judge_navigation(settings_.origin, uri, clicked, new_window)) {
      case NavigationVerdict::allow: return false;
      case NavigationVerdict::open_in_browser: platform::open_in_browser(uri); return true;
      case NavigationVerdict::refuse: return true;
    }
    return true;
  }

  void watch_navigation() {
    wv::Token token{};
    auto* page = new win32::ComHandler<wv::NavigationStartingHandler, wv::WebView*, wv::NavigationStartingArgs*>(
        wv::IID_NavigationStartingHandler, [this](wv::WebView*, wv::NavigationStartingArgs* args) {
          LPWSTR uri = nullptr;
          BOOL user = FALSE, redirected = FALSE;
          args->get_Uri(&uri);
          args->get_IsUserInitiated(&user);
          args->get_IsRedirected(&redirected);
          if (refuse(take_string(uri), user && !redirected, false)) args->put_Cancel(TRUE);
          return S_OK;
        });
    view_->add_NavigationStarting(page, &token);
    page->Release();
    // A frame never goes elsewhere, and never opens the browser either.
    auto* frame = new win32::ComHandler<wv::NavigationStartingHandler, wv::WebView*, wv::NavigationStartingArgs*>(
        wv::IID_NavigationStartingHandler, [this](wv::WebView*, wv::NavigationStartingArgs* args) {
          LPWSTR uri = nullptr;
          args->get_Uri(&uri);
          if (refuse(take_string(uri), false, false)) args->put_Cancel(TRUE);
          return S_OK;
        });
    view_->add_FrameNavigationStarting(frame, &token);
    frame->Release();
    auto* window = new win32::ComHandler<wv::NewWindowRequestedHandler, wv::WebView*, wv::NewWindowRequestedArgs*>(
        wv::IID_NewWindowRequestedHandler, [this](wv::WebView*, wv::NewWindowRequestedArgs* args) {
          LPWSTR uri = nullptr;
          BOOL user = FALSE;
          args->get_Uri(&uri);
          args->get_IsUserInitiated(&user);
          refuse(take_string(uri), user, true);
          args->put_Handled(TRUE);  // never a window of the runtime's own
          return S_OK;
        });
    view_->add_NewWindowRequested(window, &token);
    window->Release();
  }

  void fit_to_window() {
    if (!controller_) return;
    RECT area{};
    GetClientRect(hwnd_, &area);
    controller_->put_Bounds(area);
  }

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case SHOW_MESSAGE:
        ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(hwnd_);
        return 0;
      case HIDE_MESSAGE: ShowWindow(hwnd_, SW_HIDE); return 0;
      case DESTROY_MESSAGE: DestroyWindow(hwnd_); return 0;
      case WM_CLOSE:
        if (close_ && !close_()) return 0;
        DestroyWindow(hwnd_);
        return 0;
      case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize.x = settings_.min_width;
        limits->ptMinTrackSize.y = settings_.min_height;
        return 0;
      }
      case WM_SIZE: fit_to_window(); return 0;
      case WM_DESTROY:
        if (controller_) controller_->Close();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
  }

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<WebViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<WebViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->handle(message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
  }

  const WindowSettings settings_;
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  wv::Controller* controller_ = nullptr;
  wv::WebView* view_ = nullptr;
  std::function<bool()> close_;
};

}  // namespace

std::unique_ptr<Window> open_window(const WindowSettings& settings) { return std::make_unique<WebViewWindow>(settings); }

}  // namespace ov::desktop
