// The tray on Linux: an Ayatana AppIndicator (StatusNotifierItem) with a GTK menu. It lives on
// the GTK main loop, as GTK requires; the menu's actions run there too.
#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "desktop/linux/gtk_desktop.h"
#include "desktop/linux/main_thread.h"
#include "desktop/linux/tray_image.h"
#include "desktop/tray.h"
#include "platform/crash_report.h"

namespace ov::desktop {
namespace {

namespace fs = std::filesystem;

// The program's own folder inside the user's private one, for this user alone; empty when it
// cannot be had.
fs::path icon_folder(const TraySettings& settings) {
  const fs::path base = platform::private_user_folder();
  if (base.empty()) return {};
  const fs::path folder = base / settings.id;
  g_mkdir(folder.c_str(), 0700);  // fails harmlessly when it exists; checked below
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return {};
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  return ec ? fs::path() : folder;
}

// The indicator names its icon by a file in a theme folder: the tray image is written to the
// program's own folder under the indicator's identifier.
fs::path write_icon(const TraySettings& settings) {
  const fs::path folder = icon_folder(settings);
  if (folder.empty()) return {};
  const fs::path file = folder / (settings.id + ".png");
  GdkPixbuf* image = gtk::tray_pixbuf(settings.logo);
  gchar* png = nullptr;
  gsize size = 0;
  bool saved = gdk_pixbuf_save_to_buffer(image, &png, &size, "png", nullptr, nullptr) &&
               platform::replace_private_file(file, std::string_view(png, size));
  g_free(png);
  g_object_unref(image);
  return saved ? file : fs::path();
}

// Takes the tray image away, and its folder when nothing else is left in it.
void remove_icon(const fs::path& icon) {
  if (icon.empty()) return;
  std::error_code ec;
  fs::remove(icon, ec);
  fs::remove(icon.parent_path(), ec);  // refused while the folder holds anything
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
  explicit IndicatorTray(TraySettings settings) : settings_(std::move(settings)), icon_(write_icon(settings_)) {
    indicator_ = app_indicator_new(settings_.id.c_str(), icon_.empty() ? "application-default-icon" : icon_.stem().c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!icon_.empty()) {
      const std::string folder = icon_.parent_path().string();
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
    remove_icon(icon_);
  }

  // Quit ends the process without destroying the tray: the image goes here, at once, since the
  // queued call below may not run before the end.
  void stop() override {
    remove_icon(icon_);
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
  const fs::path icon_;          // the image the indicator shows; empty: the theme's default
  AppIndicator* indicator_ = nullptr;
};

}  // namespace

namespace gtk {

std::unique_ptr<Tray> start_tray(TraySettings settings) { return std::make_unique<IndicatorTray>(std::move(settings)); }

}  // namespace gtk

}  // namespace ov::desktop
