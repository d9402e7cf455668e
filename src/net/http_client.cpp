#include "net/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "util/text.h"

namespace ov::net {
namespace {

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodySink {
  std::string* body;
  size_t limit;  // 0: none
  bool overflowed = false;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  if (sink->limit != 0 && sink->body->size() + size * n > sink->limit) {
    sink->overflowed = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink->body->append(data, size * n);
  return size * n;
}

using MimeHandle = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// curl writes the parts with a boundary of its own random making and escapes quotes and line
// breaks in names.
MimeHandle build_form(CURL* c, const std::vector<FormPart>& parts) {
  MimeHandle mime(curl_mime_init(c), curl_mime_free);
  for (const FormPart& p : parts) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, p.name.c_str());
    curl_mime_data(part, p.data.data(), p.data.size());
    if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
    if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
  }
  return mime;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  std::string_view line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    static_cast<Headers*>(user)->emplace_back(std::string(util::trim(line.substr(0, colon))),
                                              std::string(util::trim(line.substr(colon + 1))));
  }
  return size * n;
}

TransportFailure classify(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransportFailure::connect;
    case CURLE_OPERATION_TIMEDOUT: {
      // A time-out before the connection stood is a connect failure; after it, a silent peer.
      curl_off_t connected_us = 0;
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected_us);
      return connected_us == 0 ? TransportFailure::connect : TransportFailure::timeout;
    }
    default:
      return TransportFailure::other;
  }
}

// True once the connection (and, for https, the TLS handshake) stands; `since_start` is then
// how long that took.
bool connection_stands(CURL* c, bool tls, std::chrono::microseconds& since_start) {
  curl_off_t tcp_us = 0, tls_us = 0;
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &tcp_us);
  if (tls) curl_easy_getinfo(c, CURLINFO_APPCONNECT_TIME_T, &tls_us);
  const curl_off_t us = tls ? tls_us : tcp_us;
  if (us <= 0) return false;
  since_start = std::chrono::microseconds(us);
  return true;
}

// Runs the transfer with the reply time-out counted from the moment the connection stands,
// which curl's own limits cannot express (they count from the start). Sets `reply_timed_out`
// when that limit ended the exchange.
CURLcode perform_with_reply_deadline(CURL* c, const HttpRequest& request, bool& reply_timed_out) {
  static const util::SystemClock system_clock;
  const util::Clock& clock = request.clock ? *request.clock : system_clock;
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
  const bool tls = util::starts_with_ascii_ci(request.url, "https://");
  const double start = clock.now();
  bool connected = false;
  double deadline = 0;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      break;
    }
    std::chrono::microseconds connect_took{};
    if (!connected && connection_stands(c, tls, connect_took)) {
      connected = true;
      deadline = start + std::chrono::duration<double>(connect_took + request.reply_timeout).count();
    }
    if (connected && clock.now() >= deadline) {
      reply_timed_out = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
  }
  curl_multi_remove_handle(multi.get(), c);
  return result;
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (util::to_lower_ascii(k) == util::to_lower_ascii(name)) return v;
  return "";
}

HttpResponse perform(const HttpRequest& request) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw TransportError(TransportFailure::other, "could not start an HTTP exchange");
  CURL* c = curl.get();

  HttpResponse response;
  curl_slist* header_list = nullptr;
  for (const auto& [k, v] : request.headers) header_list = curl_slist_append(header_list, (k + ": " + v).c_str());
  // An empty Expect stops curl from pausing a second for "100-continue" on larger bodies.
  header_list = curl_slist_append(header_list, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_guard(header_list, curl_slist_free_all);

  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  MimeHandle mime(nullptr, curl_mime_free);
  if (!request.form.empty()) {
    mime = build_form(c, request.form);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  } else if (request.method == "POST" || !request.body.empty()) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>((request.connect_timeout + request.reply_timeout).count()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The gateway and the test peers are on this computer: never send them through a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  BodySink sink{&response.body, request.max_reply_bytes};
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  bool reply_timed_out = false;
  CURLcode code = perform_with_reply_deadline(c, request, reply_timed_out);
  if (reply_timed_out) {
    throw TransportError(TransportFailure::timeout,
                         "no reply within " + std::to_string(request.reply_timeout.count()) + " ms");
  }
  if (sink.overflowed)
    throw TransportError(TransportFailure::other,
                         "the reply is longer than " + std::to_string(request.max_reply_bytes) + " bytes");
  if (code != CURLE_OK) {
    std::string what = error_text[0] ? error_text : curl_easy_strerror(code);
    throw TransportError(classify(code, c), what);
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace ov::net
