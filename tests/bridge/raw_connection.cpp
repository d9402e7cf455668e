/*
 * Speaks raw HTTP to the bridge from a test. Received bytes collect in one buffer, and complete
 * responses are cut off its front, so bytes beyond the requested count wait there for the next
 * read. Each reading call fixes one deadline up front, which covers however many receives it
 * needs.
 */
#include "raw_connection.h"

#include <cctype>
#include <stdexcept>

namespace ov::bridge::testing {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Cuts one whole response off the front of `data`, if one is there.
bool take_response(std::string& data, RawResponse& out) {
  const size_t head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  out.head = lower(data.substr(0, head_end));
  // The code starts at offset 9, just after "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200.
  out.status = data.size() > 12 ? std::atoi(data.c_str() + 9) : 0;
  size_t length = 0;
  // 17 is the length of the searched text, CRLF included; the head is already lower-cased. Without
  // the header the body is taken as empty.
  if (size_t at = out.head.find("\r\ncontent-length:"); at != std::string::npos) length = std::stoul(out.head.substr(at + 17));
  // Nothing is erased before this point, so a half-arrived response is parsed again from its start
  // after the next fill.
  if (data.size() < head_end + 4 + length) return false;
  out.body = data.substr(head_end + 4, length);
  data.erase(0, head_end + 4 + length);
  return true;
}

}  // namespace

RawConnection::RawConnection(int port) : socket_(portable::Socket::connect_loopback(port)) {
  if (!socket_.valid()) throw std::runtime_error("cannot connect to the bridge");
}

bool RawConnection::send(const std::string& bytes) { return socket_.send_all(bytes); }

bool RawConnection::fill(std::chrono::steady_clock::time_point deadline) {
  if (closed_) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0 || !socket_.wait_readable(left)) return false;
  char chunk[65536];
  long n = socket_.receive(chunk, sizeof chunk);
  // Zero or a negative result marks the connection closed for good; later fills return at once.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk, size_t(n));
  return true;
}

std::vector<RawResponse> RawConnection::read_responses(size_t count, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<RawResponse> responses;
  for (;;) {
    RawResponse response;
    while (responses.size() < count && take_response(buffer_, response)) responses.push_back(std::move(response));
    if (responses.size() >= count || !fill(deadline)) return responses;
  }
}

bool RawConnection::closed_by_peer(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (fill(deadline)) {
  }
  return closed_;
}

}  // namespace ov::bridge::testing
