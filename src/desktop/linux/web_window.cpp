// The window on Linux: a GTK window holding a WebKitGTK web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>

#include "desktop/linux/gtk_desktop.h"
#include "desktop/linux/main_thread.h"
#include "desktop/linux/tray_image.h"
#include "desktop/navigation.h"
#include "desktop/window.h"

namespace ov::desktop {
namespace {

using gtk::on_main_thread;

GdkRGBA to_rgba(std::uint32_t rgb) {
  return GdkRGBA{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

class WebWindow final : public Window {
 public:
  explicit WebWindow(const WindowSettings& settings) : settings_(settings) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
    GdkGeometry least{};
    least.min_width = settings.min_width;
    least.min_height = settings.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &least, GDK_HINT_MIN_SIZE);
    set_window_background();
    if (!settings.icon.empty()) {
      GdkPixbuf* icon = gtk::tray_pixbuf(settings.icon);
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    GdkRGBA background = to_rgba(settings.background);
    webkit_web_view_set_background_color(view_, &background);
    WebKitSettings* web_settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);

    webkit_web_view_load_uri(view_, settings_.url.c_str());
    gtk_widget_show_all(window_);
  }

  void show() override {
    on_main_thread([this] {
      if (!alive_) return;
      gtk_widget_show(window_);
      gtk_window_deiconify(GTK_WINDOW(window_));
      gtk_window_present(GTK_WINDOW(window_));
    });
  }

  void hide() override {
    on_main_thread([this] {
      if (alive_) gtk_widget_hide(window_);
    });
  }

  void destroy() override {
    on_main_thread([this] {
      if (alive_) gtk_widget_destroy(window_);
    });
  }

  void set_close_handler(std::function<bool()> close) override { close_ = std::move(close); }

  void run() override {
    if (alive_) gtk_main();
  }

 private:
  void set_window_background() {
    char css[96];
    const std::uint32_t c = settings_.background;
    g_snprintf(css, sizeof css, "window { background-color: #%02X%02X%02X; }", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
  }

  void open_in_browser(const char* uri) { gtk_show_uri_on_window(GTK_WINDOW(window_), uri, GDK_CURRENT_TIME, nullptr); }

  // Carries out the verdict on a navigation; true when it may go ahead.
  bool admit(WebKitNavigationAction* action, bool new_window) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri) return false;
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
    switch (judge_navigation(settings_.origin, uri, clicked, new_window)) {
      case NavigationVerdict::allow: return true;
      case NavigationVerdict::open_in_browser: open_in_browser(uri); return false;
      case NavigationVerdict::refuse: return false;
    }
    return false;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    return self->close_ && !self->close_() ? TRUE : FALSE;  // TRUE keeps the window
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    static_cast<WebWindow*>(data)->alive_ = false;
    gtk_main_quit();
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // what a page of ours loads: the default
    auto* self = static_cast<WebWindow*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (self->admit(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A page asked for a window of its own: never one (a clicked web link opened in the
  // browser at the policy decision before).
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // However the window got to another site (a redirect the policy did not see), it goes back.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && judge_navigation(self->settings_.origin, uri, false, false) == NavigationVerdict::allow) return;
    webkit_web_view_stop_loading(view);
    webkit_web_view_load_uri(view, self->settings_.url.c_str());
  }

  // The bridge did not answer yet (it had 8 seconds): the window stays on its background
  // colour and tries again each second.
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        !uri || judge_navigation(self->settings_.origin, uri, false, false) != NavigationVerdict::allow)
      return FALSE;
    g_timeout_add_seconds(1, [](gpointer window) -> gboolean {
      auto* w = static_cast<WebWindow*>(window);
      if (w->alive_) webkit_web_view_load_uri(w->view_, w->settings_.url.c_str());
      return G_SOURCE_REMOVE;
    }, self);
    return TRUE;
  }

  // Camera, microphone, location, notifications: the connector's pages need none.
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  const WindowSettings settings_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<bool()> close_;
  bool alive_ = true;  // false once GTK destroyed the window; read and written on its thread
};

}  // namespace

namespace gtk {

std::unique_ptr<Window> open_window(const WindowSettings& settings) { return std::make_unique<WebWindow>(settings); }

}  // namespace gtk

}  // namespace ov::desktop
