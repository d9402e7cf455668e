// The tray on Linux: an Ayatana AppIndicator (StatusNotifierItem) with a GTK menu. It lives on
// the GTK main loop, as GTK requires; the menu's actions run there too.
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "desktop/linux/main_thread.h"
#include "desktop/linux/tray_image.h"
#include "desktop/tray.h"
#include "platform/crash_report.h"

namespace ov::desktop {
namespace {

// The indicator names its icon by a file in a theme folder: the tray image is written to
// the user's private folder under the indicator's identifier.
std::filesystem::path write_icon(const TraySettings& settings) {
  std::filesystem::path folder = platform::private_user_folder();
  if (folder.empty()) return {};
  std::filesystem::path file = folder / (settings.id + ".png");
  GdkPixbuf* image = gtk::tray_pixbuf(settings.logo);
  gchar* png = nullptr;
  gsize size = 0;
  bool saved = gdk_pixbuf_save_to_buffer(image, &png, &size, "png", nullptr, nullptr) &&
               platform::replace_private_file(file, std::string_view(png, size));
  g_free(png);
  g_object_unref(image);
  return saved ? file : std::filesystem::path();
}

// Without a status-notifier host (no session bus, or only a legacy tray) the indicator stands in
// a GtkStatusIcon, whose search for the icon's folder in GTK's icon path (0.5.92: `i < n_elements
// || path[i] == NULL`) reads past the end of the list unless the folder is already in it.
void add_to_icon_search_path(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return;
  gchar** paths = nullptr;
  gtk_icon_theme_get_search_path(theme, &paths, nullptr);
  const bool present = paths && g_strv_contains(paths, folder.c_str());
  g_strfreev(paths);
  if (!present) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

class IndicatorTray final : public Tray {
 public:
  explicit IndicatorTray(TraySettings settings) : settings_(std::move(settings)) {
    const std::filesystem::path icon = write_icon(settings_);
    indicator_ = app_indicator_new(settings_.id.c_str(), icon.empty() ? "application-default-icon" : icon.stem().c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!icon.empty()) {
      const std::string folder = icon.parent_path().string();
      add_to_icon_search_path(folder);
      app_indicator_set_icon_theme_path(indicator_, folder.c_str());
    }
    app_indicator_set_title(indicator_, settings_.tooltip.c_str());
    app_indicator_set_menu(indicator_, build_menu());
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  // On the window's thread. The menu's lines call into settings_: destroying them first drops
  // their handlers, even where the indicator's menu server still holds a line.
  ~IndicatorTray() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    gtk_widget_destroy(GTK_WIDGET(app_indicator_get_menu(indicator_)));
    g_object_unref(indicator_);
  }

  void stop() override {
    // The queued call holds its own reference: the tray may be gone by the time it runs.
    g_object_ref(indicator_);
    gtk::on_main_thread([indicator = indicator_] {
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator);
    });
  }

 private:
  GtkMenu* build_menu() {
    GtkWidget* menu = gtk_menu_new();
    for (const TrayItem& item : settings_.menu) {
      GtkWidget* line = gtk_menu_item_new_with_label(item.label.c_str());
      gtk_widget_set_sensitive(line, item.enabled);
      if (item.action)
        g_signal_connect(line, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer action) {
                           (*static_cast<const std::function<void()>*>(action))();
                         }),
                         const_cast<std::function<void()>*>(&item.action));
      // The indicator's host runs this item when the icon itself is activated.
      if (item.is_default) app_indicator_set_secondary_activate_target(indicator_, line);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), line);
    }
    gtk_widget_show_all(menu);
    return GTK_MENU(menu);
  }

  const TraySettings settings_;  // the menu's actions live here as long as the tray
  AppIndicator* indicator_ = nullptr;
};

}  // namespace

std::unique_ptr<Tray> start_tray(TraySettings settings) { return std::make_unique<IndicatorTray>(std::move(settings)); }

}  // namespace ov::desktop
