#include <condition_variable>
#include <mutex>

#include "desktop/window.h"
#include "platform/desktop.h"

namespace ov::desktop {
namespace {

class BrowserWindow final : public Window {
 public:
  explicit BrowserWindow(std::string url) : url_(std::move(url)) { show(); }

  void show() override { platform::open_in_browser(url_); }
  void hide() override {}
  void destroy() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      destroyed_ = true;
    }
    changed_.notify_all();
  }
  // The browser's tab is closed by the user in the browser, which tells nothing.
  void set_close_handler(std::function<bool()>) override {}
  void run() override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return destroyed_; });
  }

 private:
  const std::string url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool destroyed_ = false;
};

}  // namespace

std::unique_ptr<Window> open_browser_window(const WindowSettings& settings) {
  return std::make_unique<BrowserWindow>(settings.url);
}

}  // namespace ov::desktop
