/*
 * Gives the compiler the binary shape of objects that live in the WebView2 runtime; no method has
 * a body here. The loader's function leads to an Environment, that to a Controller, and that to a
 * WebView, which hands out Settings and raises the navigation events. Answers come back through
 * the handler interfaces, which the program implements itself. Calls go by position, so adding,
 * dropping or moving a method makes later calls land on the wrong function without any compile
 * error.
 */
#pragma once

// The few WebView2 COM interfaces the window uses, declared from their documented layout: the
// interface identifiers, and every method in documented order up to the last one called here
// (a method's place in the table is what a call uses; those never called keep loose
// parameter types). The runtime's loader, WebView2Loader.dll, is loaded at run time, so the
// program starts, and reports what is missing, on a machine without it.

#include <objbase.h>
#include <windows.h>

namespace ov::desktop::webview2 {

using Token = INT64;  // EventRegistrationToken: one 64-bit value

// COREWEBVIEW2_COLOR: alpha first.
struct Colour {
  // The order matters, since values are given by position: opaque 0x7C3AED is written {255, 0x7C,
  // 0x3A, 0xED}.
  BYTE A, R, G, B;
};

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr GUID IID_EnvironmentCompletedHandler = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr GUID IID_ControllerCompletedHandler = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// {9ADBE429-F36D-432B-9DDC-F8881FBD76E3}
inline constexpr GUID IID_NavigationStartingHandler = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}
inline constexpr GUID IID_NewWindowRequestedHandler = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// {C979903E-D4CA-4228-92EB-47EE3FA96EAB}
inline constexpr GUID IID_Controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};

// ICoreWebView2Settings
struct Settings : IUnknown {
  // IUnknown fills places 0 to 2 of the table, so this is place 3. put_IsStatusBarEnabled, the
  // eighth method here, is therefore place 10.
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) = 0;
  // Governs whether page scripts can reach native objects that the host shares with them.
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) = 0;
  // When this is off, a page that fails to load stays blank instead of showing the runtime's error
  // text.
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) = 0;
};

// ICoreWebView2NavigationStartingEventArgs
struct NavigationStartingArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // CoTaskMemFree it
  // BOOL is a four-byte integer. A C++ bool in its place would be too small for what the runtime
  // writes.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) = 0;
  // A redirect raises the starting event again for the same navigation, this time with TRUE here.
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) = 0;
  // Takes effect if set before the handler returns.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) = 0;
};

// ICoreWebView2NewWindowRequestedEventArgs
struct NewWindowRequestedArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // CoTaskMemFree it
  // The untyped pointer only fills the place in the table. Give it its real interface type before
  // calling it.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(void**) = 0;
  // With TRUE and no window supplied through put_NewWindow, the runtime opens none itself.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) = 0;
};

// ICoreWebView2
struct WebView : IUnknown {
  // The caller receives a counted reference and must release it.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) = 0;
  // Returns before the page has loaded. The navigation raises NavigationStarting like any other,
  // so a registered handler judges it too.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) = 0;
  // The handler is typed only as IUnknown, so the compiler accepts any COM object. The runtime
  // will call it as a NavigationStartingHandler, and passing another kind would call the wrong
  // method.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(IUnknown* handler, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(Token) = 0;
  // Raised for frames inside the page, with the same handler and argument types as the event for
  // the page itself.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown* handler, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, void*) = 0;
  // The INT32 stands for an enumeration of the same size, so the call's layout is unchanged.
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(INT32, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, void**) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // The 42nd method, place 44 after IUnknown's three. The 41 before it must stay declared, called
  // or not, for this one to be found.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(IUnknown* handler, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(Token) = 0;
};

// ICoreWebView2Controller
struct Controller : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) = 0;
  // The rectangle is in the parent window's client coordinates, which is why GetClientRect's
  // result can be passed straight on.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(INT32) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, Token*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(Token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the web view down. The COM object lasts until its references are released, but it is of
  // no further use.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Gives a counted reference, which the caller must release.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView**) = 0;
};

// ICoreWebView2Controller2: the base's table, then its own two methods.
struct Controller2 : Controller {
  // Follows directly on the 23 methods of Controller, at place 26. The base must therefore list
  // its whole table, even past the last method called, or these two would shift.
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Colour*) = 0;
  // The runtime supports a fully opaque or a fully transparent colour, not an alpha in between.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Colour) = 0;
};

// ICoreWebView2Environment
struct Environment : IUnknown {
  // The return value covers only the request. The controller, or the reason there is none, comes
  // later through a ControllerCompletedHandler.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, IUnknown* handler) = 0;
};

// The handlers the runtime calls back: IUnknown and one Invoke each.
struct EnvironmentCompletedHandler : IUnknown {
  // Check the result before using the pointer, which is lent for the call; keeping it needs
  // AddRef. The two parameter types must match the A and B given to ComHandler, or its Invoke
  // would not override this one.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
  // The completion handlers take a result first, while the event handlers below take the sender
  // first.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Controller* controller) = 0;
};
struct NavigationStartingHandler : IUnknown {
  // Serves both the page's and the frames' event, so a handler cannot tell from its type which one
  // it was registered for.
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationStartingArgs* args) = 0;
};
struct NewWindowRequestedHandler : IUnknown {
  // The runtime decides what to do about the new window once this returns, so the arguments have
  // to be filled in before then.
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NewWindowRequestedArgs* args) = 0;
};

// CreateCoreWebView2EnvironmentWithOptions, the loader's one export used here.
using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                           IUnknown* options, EnvironmentCompletedHandler* handler);

}  // namespace ov::desktop::webview2
