// The desktop facilities of window.h and tray.h where they live in the desktop module: each
// loads the module on first use and calls its namesake there.
#include "desktop/system_desktop.h"

#include "app/config.h"
#include "platform/loadable_module.h"
#include "platform/program.h"

namespace ov::desktop {
namespace {

// The module is found beside the program by the program's own path, never through a search
// path or a variable of the environment that someone else could set.
const SystemDesktop* load_system_desktop() {
  const std::filesystem::path program = platform::program_path();
  if (program.empty()) throw platform::ModuleUnavailable("The program's folder cannot be told, so its desktop module cannot be found");
  const std::filesystem::path file = program.parent_path() / DESKTOP_MODULE;
  auto entry = reinterpret_cast<SystemDesktopEntry>(platform::module_entry(file, SYSTEM_DESKTOP_ENTRY));
  const SystemDesktop* table = entry();
  if (table->version != app::VERSION)
    throw platform::ModuleUnavailable("The desktop module " + file.string() + " is of version " + std::string(table->version) +
                                      ", not the program's " + std::string(app::VERSION));
  return table;
}

// Throws ModuleUnavailable, and tries again at the next call, while the module cannot be had.
const SystemDesktop& system_desktop() {
  static const SystemDesktop* const table = load_system_desktop();
  return *table;
}

}  // namespace

bool open_desktop() { return system_desktop().open_desktop(); }

std::unique_ptr<Window> open_window(const WindowSettings& settings) { return system_desktop().open_window(settings); }

void show_warning(const std::string& caption, const std::string& text) {
  try {
    system_desktop().show_warning(caption, text);
  } catch (const platform::ModuleUnavailable&) {
    // No module, no message box: the warning has gone to standard error already.
  }
}

std::unique_ptr<Tray> start_tray(TraySettings settings) { return system_desktop().start_tray(std::move(settings)); }

RgbaImage tray_image(const std::filesystem::path& logo) { return system_desktop().tray_image(logo); }

}  // namespace ov::desktop
