#include "test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace ov::tally::testing {
namespace {

int bound_listener(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Reads until the end of the request's headers and as much body as Content-Length says, or
// until the client gives up.
void read_request(int fd) {
  std::string data;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, size_t(n));
    size_t head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    size_t length = 0;
    size_t at = data.find("Content-Length:");
    if (at != std::string::npos) length = std::stoul(data.substr(at + 15));
    if (data.size() >= head_end + 4 + length) return;
  }
}

}  // namespace

TestPeer::TestPeer(std::initializer_list<Step> script) : script_(script) {
  listener_ = bound_listener(port_);
  ::listen(listener_, 16);
  thread_ = std::thread([this] { serve(); });
}

TestPeer::~TestPeer() {
  stop_ = true;
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
}

std::vector<std::chrono::steady_clock::time_point> TestPeer::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accepted_;
}

void TestPeer::serve() {
  size_t next = 0;
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mu_);
      accepted_.push_back(std::chrono::steady_clock::now());
    }
    const Step& step = script_[std::min(next++, script_.size() - 1)];
    handle(fd, step);
  }
}

void TestPeer::handle(int fd, const Step& step) {
  if (step.kind == Step::silent) {
    held_.push_back(fd);
    return;
  }
  read_request(fd);
  if (step.kind == Step::reply) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(step.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + step.body;
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }
  ::close(fd);
}

int closed_port() {
  int port = 0;
  int fd = bound_listener(port);
  ::close(fd);
  return port;
}

}  // namespace ov::tally::testing
