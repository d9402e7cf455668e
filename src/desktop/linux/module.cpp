// The desktop module's one exported name: the table of its window, tray and warning.
#include "app/config.h"
#include "desktop/linux/gtk_desktop.h"
#include "desktop/system_desktop.h"

extern "C" __attribute__((visibility("default"))) const ov::desktop::SystemDesktop* ov_system_desktop() {
  namespace gtk = ov::desktop::gtk;
  static const ov::desktop::SystemDesktop table{ov::app::VERSION,  gtk::open_desktop, gtk::open_window,
                                                gtk::show_warning, gtk::start_tray,   gtk::tray_image};
  return &table;
}
