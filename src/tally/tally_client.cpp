#include "tally/tally_client.h"

#include <chrono>

#include "net/http_client.h"
#include "tally/exchange_watch.h"
#include "tally/gateway_errors.h"
#include "tally/reply_decoding.h"
#include "tally/reply_text.h"
#include "tally/requests.h"
#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {

util::Mutex& tally_sequence() {
  static util::Mutex sequence;
  return sequence;
}

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr double kPauseBetweenAttempts = 0.4;  // seconds
constexpr double kPingTimeout = 5.0;
constexpr double kQuickCompanyTimeout = 6.0;
constexpr double kCompanyTimeout = 15.0;

std::chrono::milliseconds to_millis(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds > 0 ? seconds * 1000.0 : 0.0));
}

// The trimmed content of the first RESULT element of the raw reply with its references
// resolved (the reply is XML, so "Tea &amp; Co" is the company Tea & Co); nullopt when blank.
std::optional<std::string> raw_result(const std::string& reply) {
  const auto content = first_result_content(reply);
  if (!content) return std::nullopt;
  std::string name(util::trim(resolve_xml_references(util::trim(*content))));
  if (name.empty()) return std::nullopt;
  return name;
}

const util::Clock* system_clock() {
  static const util::SystemClock clock;
  return &clock;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

std::optional<std::string> non_blank(std::string text) {
  std::string trimmed(util::trim(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

TallyClient::TallyClient(std::string host, int port, double timeout, std::string company,
                         const util::Clock* clock)
    : host_(std::move(host)),
      port_(port),
      base_url_("http://" + host_ + ":" + std::to_string(port_)),
      timeout_(timeout),
      company_(util::trim(company)),
      clock_(clock ? clock : system_clock()) {}

std::string TallyClient::post(const std::string& xml, std::optional<double> timeout, int retries) {
  return post_reply(xml, timeout, retries).text;
}

GatewayReply TallyClient::post_reply(const std::string& xml, std::optional<double> timeout, int retries) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = base_url_;
  request.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
  request.body = xml;
  request.connect_timeout = kConnectTimeout;
  request.reply_timeout = to_millis(timeout.value_or(timeout_));
  request.clock = clock_;

  const int attempts = 1 + (retries > 0 ? retries : 0);
  for (int attempt = 1;; ++attempt) {
    try {
      net::HttpResponse response = [&] {
        util::MutexLock in_sequence(tally_sequence());
        ExchangeInFlight watched;  // from when it is this exchange's turn
        return net::perform(request);
      }();
      return GatewayReply{response.status, sanitize(decode(std::move(response.body)))};
    } catch (const net::TransportError& failure) {
      if (attempt >= attempts) throw TallyError(friendly_error(base_url_, failure), kind_of(failure));
    }
    clock_->sleep(kPauseBetweenAttempts);
  }
}

bool TallyClient::ping() {
  try {
    post(CURRENT_COMPANY_REQ, kPingTimeout, 0);
    return true;
  } catch (...) {
    return false;
  }
}

Outcome<std::optional<std::string>> TallyClient::current_company_quick() {
  return read_company_in_front(kQuickCompanyTimeout, 0);
}

Outcome<std::optional<std::string>> TallyClient::current_company() {
  return read_company_in_front(kCompanyTimeout, 1);
}

Outcome<std::optional<std::string>> TallyClient::read_company_in_front(double timeout, int retries) {
  using Name = std::optional<std::string>;
  const GatewayReply reply = post_reply(CURRENT_COMPANY_REQ, timeout, retries);
  Outcome<std::unique_ptr<ParsedReply>> judged = judge_export(reply);
  if (judged.answered()) {
    for (const char* tag : {"RESULT", "SVCURRENTCOMPANY"}) {
      if (pugi::xml_node element = first_descendant(judged.answer()->root(), tag))
        if (Name name = non_blank(own_text(element))) return name;
    }
    return Name{};
  }
  if (judged.kind() == ReplyKind::unreadable && is_success(reply.status))
    if (Name name = raw_result(reply.text)) return name;
  return std::move(judged).then([](std::unique_ptr<ParsedReply>) { return Name{}; });
}

}  // namespace ov::tally
