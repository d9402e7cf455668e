// The bridge's connections as a raw socket sees them, against hostile local clients: a refused
// request never leaves bytes that are read as a further request, a body no route takes is
// never read, pipelined requests are all answered in order, a request that trickles in is
// closed when its time is over, bodies held at once are bounded, and however many connections
// others hold open the window still finds a slot.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "app/config.h"
#include "bridge/frame/router.h"
#include "bridge_fixture.h"
#include "raw_connection.h"

namespace ov::bridge::testing {
namespace {

using namespace std::chrono_literals;

const std::string& site() { return environment().allowed_origins.front(); }

// Body type of the typed test route. The refusal test sends it raw request text, which does not
// fit the schema, so the route answers 422 before its handler runs.
struct Echo {
  Json checked;
  static const Body& schema() {
    static const Body body = {required("name", Type::text())};
    return body;
  }
  static Echo read(const Json& checked) { return {checked}; }
};

class ConnectionTest : public BridgeTest {
 protected:
  void configure(BridgeOptions&, ServerOptions& server) override {
    server.header_timeout = 1s;
    server.request_timeout = 3s;
    server.max_payload = 16 * 1024;
    server.max_buffered = 40 * 1024;
  }

  void add_routes(Routes& routes) override {
    // In the refusal test a run of this handler means that bytes of a body were taken for a
    // request.
    routes.post("/api/test/count", {.busy = Busy::never()}, [this](Call&) {
      ++smuggled_;
      return Reply::ok();
    });
    routes.post<Echo>("/api/test/typed", {.busy = Busy::never()}, [](Call&, const Echo&) { return Reply::ok(); });
  }

  // A request that passes the gate by its admitted origin, padded past `size` bytes.
  static std::string inner_request(size_t size) {
    std::string request = "POST /api/test/count HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: " + site() +
                          "\r\nContent-Length: 0\r\n";
    // The padding makes up the difference to `size`, and the header's name and line ends come on
    // top: 6000 gives 6011 bytes in all.
    if (request.size() < size) request += "X-Pad: " + std::string(size - request.size(), 'p') + "\r\n";
    return request + "\r\n";
  }

  // Raised on a server thread and read on the test's thread.
  std::atomic<int> smuggled_{0};
};

// Gives the head alone. `length` is only declared, so it may exceed what the caller sends, and
// `headers` must be empty or end with a line break.
std::string request_head(const std::string& line, const std::string& headers, size_t length) {
  return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Type: text/plain\r\nContent-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

TEST_F(ConnectionTest, ARefusedRequestsBodyIsNeverReadAsARequest) {
  const std::string key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  struct Refusal {
    const char* name;
    std::string line;
    std::string headers;
    int status;
    size_t padding;         // bytes sent after the hidden request
    size_t declared_extra;  // declared body length beyond what is sent
  };
  const Refusal refusals[] = {
      {"the gate", "POST /api/recheck", "", 403, 0, 0},
      {"no such path", "POST /api/nowhere", key, 404, 0, 0},
      {"wrong method", "POST /api/state", key, 405, 0, 0},
      {"a route that takes no body", "POST /api/test/count", key, 413, 0, 10000},
      {"a static file", "GET /index.html", "", 413, 0, 10000},
      {"too large, read to its end", "POST /api/test/typed", key, 413, 20000, 0},
      {"far too large, answered at once", "POST /api/test/typed", key, 413, 0, size_t(100) << 20},
      {"malformed body", "POST /api/test/typed", key, 422, 0, 0},
      {"two different lengths", "POST /api/test/typed", key + "Content-Length: 3\r\n", 400, 0, 0},
      {"a length and a transfer coding", "POST /api/test/typed", key + "Transfer-Encoding: chunked\r\n", 400, 0, 0},
  };
  // Every case on a connection of its own, all at once, so that one wait covers them all.
  struct Attempt {
    std::string name;
    const Refusal* refusal;
    std::unique_ptr<RawConnection> connection;
    std::string body;
  };
  std::vector<Attempt> attempts;
  for (const Refusal& refusal : refusals) {
    for (size_t size : {size_t(200), size_t(6000)}) {
      for (bool two_writes : {false, true}) {
        Attempt a{std::string(refusal.name) + ", body of " + std::to_string(size) + (two_writes ? ", two writes" : ", one write"),
                  &refusal, std::make_unique<RawConnection>(port_), inner_request(size) + std::string(refusal.padding, 'x')};
        const std::string head = request_head(refusal.line, refusal.headers, a.body.size() + refusal.declared_extra);
        a.connection->send(two_writes ? head : head + a.body);
        if (!two_writes) a.body.clear();
        attempts.push_back(std::move(a));
      }
    }
  }
  std::this_thread::sleep_for(50ms);
  for (Attempt& a : attempts)
    if (!a.body.empty()) a.connection->send(a.body);
  const std::string state = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key + "\r\n";
  for (Attempt& a : attempts) {
    SCOPED_TRACE(a.name);
    std::vector<RawResponse> responses = a.connection->read_responses(1, 5s);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, a.refusal->status);
    // The next answer on the connection, if it stays open, is the next request's.
    a.connection->send(state);
    responses = a.connection->read_responses(1, 5s);
    if (!responses.empty()) {
      EXPECT_NE(responses[0].body.find("\"version\""), std::string::npos) << "the body was answered as a request";
    }
  }
  EXPECT_EQ(smuggled_.load(), 0) << "a request hidden in a refused one's body ran";
}

TEST_F(ConnectionTest, PipelinedRequestsAreAllAnsweredInOrder) {
  const std::string key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  const std::string state = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key + "\r\n";
  const std::string progress = "GET /api/import/progress HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key + "\r\n";
  const std::string count = request_head("POST /api/test/count", key, 0);
  RawConnection connection(port_);
  connection.send(state + progress + count);
  std::vector<RawResponse> responses = connection.read_responses(3, 5s);
  ASSERT_EQ(responses.size(), 3u);
  for (const RawResponse& r : responses) EXPECT_EQ(r.status, 200);
  EXPECT_NE(responses[0].body.find("\"version\""), std::string::npos) << responses[0].body;
  EXPECT_EQ(responses[1].body.find("\"version\""), std::string::npos) << responses[1].body;
  EXPECT_EQ(responses[2].body, R"({"ok":true})");

  connection.send(state + state);
  responses = connection.read_responses(2, 5s);
  ASSERT_EQ(responses.size(), 2u) << "the connection stays open for more";
  EXPECT_EQ(responses[1].status, 200);
}

TEST_F(ConnectionTest, ABodyNoRouteTakesIsRefusedBeforeItIsSent) {
  const std::string key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  for (const char* line : {"GET /", "GET /index.html", "POST /api/test/count", "POST /elsewhere"}) {
    SCOPED_TRACE(line);
    RawConnection connection(port_);
    connection.send(request_head(line, key, size_t(60) << 20));  // the body never follows
    std::vector<RawResponse> responses = connection.read_responses(1, 5s);
    ASSERT_EQ(responses.size(), 1u) << "the server waits for a body it would not use";
    EXPECT_EQ(responses[0].status, 413);
    EXPECT_TRUE(connection.closed_by_peer(5s));
  }
}

// The index of the first of `connections` to be answered, and its answer; waits up to 5 s.
std::pair<size_t, RawResponse> first_answered(std::vector<std::unique_ptr<RawConnection>>& connections) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline)
    for (size_t i = 0; i < connections.size(); ++i)
      if (std::vector<RawResponse> r = connections[i]->read_responses(1, 10ms); !r.empty()) return {i, r[0]};
  return {connections.size(), RawResponse{}};
}

TEST_F(ConnectionTest, BodiesHeldAtOnceAreBounded) {
  const std::string key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  const std::string body = R"({"name":"x"})" + std::string(16 * 1024 - 12, ' ');
  // Three bodies of 16 KiB begun, none complete: two fit the 40 KiB the bridge holds at once.
  std::vector<std::unique_ptr<RawConnection>> begun;
  for (int i = 0; i < 3; ++i) {
    begun.push_back(std::make_unique<RawConnection>(port_));
    begun.back()->send(request_head("POST /api/test/typed", key, body.size()) + body.substr(0, 1));
  }
  auto [refused, answer] = first_answered(begun);
  ASSERT_LT(refused, begun.size()) << "every body was taken in";
  EXPECT_EQ(answer.status, 503);
  EXPECT_TRUE(begun[refused]->closed_by_peer(5s));
  begun.erase(begun.begin() + static_cast<long>(refused));

  // A finished body gives its room back to the next.
  begun[0]->send(body.substr(1));
  std::vector<RawResponse> done = begun[0]->read_responses(1, 5s);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].status, 200);
  RawConnection next(port_);
  next.send(request_head("POST /api/test/typed", key, body.size()) + body);
  done = next.read_responses(1, 5s);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].status, 200);
}

TEST_F(ConnectionTest, ARequestThatTricklesInEndsWhenItsTimeIsOver) {
  const std::string key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  struct Slow {
    const char* name;
    std::string begun;
    double seconds;  // its time on the bridge's clock
  };
  const Slow cases[] = {
      {"headers", "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n", 1},
      // The interim answer shows the headers are in.
      {"body", request_head("POST /api/test/typed", key + "Expect: 100-continue\r\n", 1000), 3},
  };
  for (const Slow& slow : cases) {
    SCOPED_TRACE(slow.name);
    const double start = clock_->now();
    RawConnection connection(port_);
    connection.send(slow.begun);
    if (slow.begun.find("100-continue") != std::string::npos) {
      std::vector<RawResponse> interim = connection.read_responses(1, 5s);
      ASSERT_EQ(interim.size(), 1u);
      ASSERT_EQ(interim[0].status, 100);
    }
    // A byte now and then, each restarting any silence timer, while the clock moves on.
    bool closed = false;
    while (!closed && clock_->now() - start < 4 * slow.seconds) {
      clock_->advance(0.5);
      closed = !connection.send("X") || connection.closed_by_peer(250ms);
    }
    ASSERT_TRUE(closed);
    const double lasted = clock_->now() - start;
    EXPECT_GE(lasted, slow.seconds) << "closed before its time";
    EXPECT_LE(lasted, slow.seconds + 1.0);
  }
  EXPECT_EQ(get("/api/state")->status, 200);
}

// How many connections the bridge keeps open at most, in all and from one address.
struct Bounds {
  const char* name;
  size_t total;
  size_t per_address;
};

class ConnectionBoundsTest : public BridgeTest, public ::testing::WithParamInterface<Bounds> {
 protected:
  void configure(BridgeOptions&, ServerOptions& server) override {
    server.max_connections = GetParam().total;
    server.max_connections_per_address = GetParam().per_address;
    // Which connection is the oldest is the order the server took them in: with one thread
    // taking them, that is the order this test opens them.
    server.polling_threads = 1;
  }
};

TEST_P(ConnectionBoundsTest, TheWindowFindsASlotHoweverManyOthersHold) {
  const std::string state = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-OV-Local-Key: " + environment().local_key + "\r\n\r\n";
  RawConnection window(port_);  // the window's connection, kept alive between requests
  window.send(state);
  ASSERT_EQ(window.read_responses(1, 5s).size(), 1u);

  // Every slot held by others' connections that never finish a request, one a body.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (size_t i = 0; i < std::min(GetParam().total, GetParam().per_address); ++i) {
    held.push_back(std::make_unique<RawConnection>(port_));
    held.back()->send(i == 0 ? request_head("POST /api/test/typed", "Origin: " + site() + "\r\n", 100) : "GET /");
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto fresh = get("/api/state");
    ASSERT_TRUE(fresh) << "a new connection of the window was turned away";
    EXPECT_EQ(fresh->status, 200);
    window.send(state);
    std::vector<RawResponse> responses = window.read_responses(1, 5s);
    ASSERT_EQ(responses.size(), 1u) << "the window's own connection was ended to make room";
    EXPECT_EQ(responses[0].status, 200);
  }
  EXPECT_TRUE(held.front()->closed_by_peer(5s)) << "the oldest other connection makes room";
}

INSTANTIATE_TEST_SUITE_P(, ConnectionBoundsTest,
                         ::testing::Values(Bounds{"in_all", 6, 100}, Bounds{"from_one_address", 100, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ov::bridge::testing
