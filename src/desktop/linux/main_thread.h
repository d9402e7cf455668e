#pragma once

#include <glib.h>

#include <functional>

namespace ov::desktop::gtk {

// Runs `work` on the thread of GLib's default main context (the window's thread), which GTK
// requires of every call into it: at once when called there, else queued for its loop.
inline void on_main_thread(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace ov::desktop::gtk
