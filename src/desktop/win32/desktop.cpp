// The desktop on Windows.
#include <objbase.h>
#include <windows.h>

#include "desktop/window.h"
#include "platform/desktop.h"

namespace ov::desktop {

bool open_desktop() {
  // The web view's COM objects live in this thread's single-threaded apartment.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
}

// MessageBoxW with no owner, OK and the warning icon (type 48).
void show_warning(const std::string& caption, const std::string& text) { platform::show_message_box(caption, text); }

}  // namespace ov::desktop
