/*
 * Runs a scripted peer on its own thread: it accepts one connection at a time, notes the time, and
 * then drops, answers or holds it as the script says. The constructor opens the port before the
 * thread starts, so a client can connect at once. The thread and the test share the list of accept
 * times, guarded by the mutex, and the stop flag.
 */
#include "test_peer.h"

#include <stdexcept>

namespace ov::tally::testing {
namespace {

using portable::Socket;

// Reads until the end of the request's headers and as much body as Content-Length says, or
// until the client gives up.
void read_request(const Socket& fd) {
  std::string data;
  char buf[4096];
  for (;;) {
    // The two seconds apply to each wait, not to the whole request.
    if (!fd.wait_readable(std::chrono::milliseconds(2000))) return;
    long n = fd.receive(buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, size_t(n));
    size_t head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    size_t length = 0;
    size_t at = data.find("Content-Length:");
    // 15 is the length of "Content-Length:"; stoul skips the space after it and stops at the line
    // end. Without the header the length stays 0.
    if (at != std::string::npos) length = std::stoul(data.substr(at + 15));
    if (data.size() >= head_end + 4 + length) return;
  }
}

}  // namespace

TestPeer::TestPeer(std::initializer_list<Step> script) : script_(script) {
  listener_ = Socket::bind_loopback(0, 16);
  if (!listener_.valid()) throw std::runtime_error("the test peer cannot listen");
  port_ = listener_.local_port();
  thread_ = std::thread([this] { serve(); });
}

TestPeer::~TestPeer() {
  // The flag must be set before the join, or the loop would never end.
  stop_ = true;
  thread_.join();
}

std::vector<std::chrono::steady_clock::time_point> TestPeer::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accepted_;
}

void TestPeer::serve() {
  size_t next = 0;
  while (!stop_) {
    // The short wait lets the loop look at the stop flag about every 50 ms.
    if (!listener_.wait_readable(std::chrono::milliseconds(50))) continue;
    Socket fd = listener_.accept();
    if (!fd.valid()) continue;
    {
      std::lock_guard<std::mutex> lock(mu_);
      accepted_.push_back(std::chrono::steady_clock::now());
    }
    // With two steps, the third connection has index 2, which is limited to 1, so the last step
    // repeats.
    const Step& step = script_[std::min(next++, script_.size() - 1)];
    handle(std::move(fd), step);
  }
}

void TestPeer::handle(Socket fd, const Step& step) {
  if (step.kind == Step::silent) {
    // Keeping the socket leaves the connection open; letting it go here would look like a drop to
    // the client.
    held_.push_back(std::move(fd));
    return;
  }
  read_request(fd);
  if (step.kind == Step::reply) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(step.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + step.body;
    fd.send_all(out);
  }
}

int closed_port() { return portable::free_loopback_port(); }

}  // namespace ov::tally::testing
