// The bridge's connections as a raw socket sees them: a refused request never leaves bytes
// that are read as a further request, pipelined requests are all answered in order, and a
// connection whose headers trickle in is closed.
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

// An origin the gate admits without a key, which lets a hidden request run if the server ever
// parses it.
const std::string& site() { return app::ALLOWED_ORIGINS().front(); }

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
  // The short header timeout lets the trickle test end quickly. The 16 KiB cap (16384 bytes) lies
  // between the bodies of about 6000 bytes, which fit, and those padded by 20000, which do not.
  void configure(BridgeOptions&, ServerOptions& server) override {
    server.header_timeout = 1s;
    server.max_payload = 16 * 1024;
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
  const std::string key = "X-OV-Local-Key: " + app::LOCAL_KEY() + "\r\n";
  struct Refusal {
    const char* name;
    std::string line;
    std::string headers;
    int status;
    size_t padding;         // bytes sent after the hidden request
    size_t declared_extra;  // declared body length beyond what is sent
  };
  // The cases are refused at different stages, before or after the body is read. The one that
  // declares 100 MiB more than it sends would get no answer from a server that waits for the whole
  // body.
  const Refusal refusals[] = {
      {"the gate", "POST /api/recheck", "", 403, 0, 0},
      {"no such path", "POST /api/nowhere", key, 404, 0, 0},
      {"wrong method", "POST /api/state", key, 405, 0, 0},
      {"too large, read to its end", "POST /api/test/count", key, 413, 20000, 0},
      {"far too large, answered at once", "POST /api/test/count", key, 413, 0, size_t(100) << 20},
      {"malformed body", "POST /api/test/typed", key, 422, 0, 0},
  };
  // Every case on a connection of its own, all at once, so that one wait covers them all.
  struct Attempt {
    std::string name;
    const Refusal* refusal;
    std::unique_ptr<RawConnection> connection;
    std::string body;
  };
  std::vector<Attempt> attempts;
  // Six refusals, two sizes and two ways of sending make 24 connections. With two writes the body
  // arrives after its head, perhaps when the refusal has already gone out.
  for (const Refusal& refusal : refusals) {
    for (size_t size : {size_t(200), size_t(6000)}) {
      for (bool two_writes : {false, true}) {
        Attempt a{std::string(refusal.name) + ", body of " + std::to_string(size) + (two_writes ? ", two writes" : ", one write"),
                  &refusal, std::make_unique<RawConnection>(port_), inner_request(size) + std::string(refusal.padding, 'x')};
        const std::string head = request_head(refusal.line, refusal.headers, a.body.size() + refusal.declared_extra);
        a.connection->send(two_writes ? head : head + a.body);
        // An empty body marks an attempt as fully sent; the loop after the pause sends those that
        // still hold one.
        if (!two_writes) a.body.clear();
        attempts.push_back(std::move(a));
      }
    }
  }
  std::this_thread::sleep_for(50ms);
  for (Attempt& a : attempts)
    if (!a.body.empty()) a.connection->send(a.body);
  // One deadline is shared by all attempts; 1.5 s for each of the 24 in turn could take 36 s.
  const auto deadline = std::chrono::steady_clock::now() + 1500ms;
  for (Attempt& a : attempts) {
    SCOPED_TRACE(a.name);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Asks for two responses although one is right, so that an extra one shows up. Once the
    // deadline has passed `left` is negative, and the maximum keeps the wait at 1 ms or more.
    std::vector<RawResponse> responses = a.connection->read_responses(2, std::max(left, 1ms));
    ASSERT_GE(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, a.refusal->status);
    EXPECT_EQ(responses.size(), 1u) << "the body was answered as a request: " << responses.back().head;
  }
  // Also catches a hidden request that ran but whose answer was not read in time.
  EXPECT_EQ(smuggled_.load(), 0) << "a request hidden in a refused one's body ran";
}

// All three requests go out in one write. Their bodies tell the order: the first has "version",
// the second does not, and the third is exactly the test route's reply.
TEST_F(ConnectionTest, PipelinedRequestsAreAllAnsweredInOrder) {
  const std::string key = "X-OV-Local-Key: " + app::LOCAL_KEY() + "\r\n";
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

TEST_F(ConnectionTest, AConnectionWhoseHeadersTrickleInIsClosed) {
  RawConnection slow(port_);
  slow.send("GET /api/state HTTP/1.1\r\n");
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  // No blank line ever ends these headers, and a byte arrives on each round, so a limit on the
  // pause between bytes would not trip; the limit on the headers' total time has to. Forty rounds
  // of 250 ms give up after about 10 s.
  for (int i = 0; i < 40 && !closed; ++i) {
    // The close can show in either way: the send fails, or the peer is seen to have closed.
    closed = !slow.send("X") || slow.closed_by_peer(250ms);
  }
  EXPECT_TRUE(closed) << "still open after " << (std::chrono::steady_clock::now() - start) / 1ms << " ms";
  // A request on another connection shows that the server itself still answers.
  EXPECT_EQ(get("/api/state")->status, 200);
}

}  // namespace
}  // namespace ov::bridge::testing
