#include "desktop/window.h"
#include "platform/desktop.h"
#include "util/thread_annotations.h"

namespace ov::desktop {
namespace {

class BrowserWindow final : public Window {
 public:
  explicit BrowserWindow(std::string url) : url_(std::move(url)) { show(); }

  void show() override { platform::open_in_browser(url_); }
  void hide() override {}
  void destroy() override {
    {
      util::MutexLock lock(mutex_);
      destroyed_ = true;
    }
    changed_.notify_all();
  }
  // The browser's tab is closed by the user in the browser, which tells nothing.
  void set_close_handler(std::function<bool()>) override {}
  void run() override {
    util::MutexLock lock(mutex_);
    changed_.wait(mutex_, [this]() REQUIRES(mutex_) { return destroyed_; });
  }

 private:
  const std::string url_;
  util::Mutex mutex_;
  util::CondVar changed_;
  bool destroyed_ GUARDED_BY(mutex_) = false;
};

}  // namespace

std::unique_ptr<Window> open_browser_window(const WindowSettings& settings) {
  return std::make_unique<BrowserWindow>(settings.url);
}

}  // namespace ov::desktop
