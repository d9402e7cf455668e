// The desktop on Linux: GTK 3.
#include <gtk/gtk.h>

#include "desktop/linux/gtk_desktop.h"

namespace ov::desktop::gtk {

bool open_desktop() {
  // The window's class, which the desktop entry's StartupWMClass names.
  g_set_prgname("ordovan-connector");
  return gtk_init_check(nullptr, nullptr);
}

void show_warning(const std::string& caption, const std::string& text) {
  if (!gdk_display_get_default()) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace ov::desktop::gtk
