// What a copy of the connector started during a command of the command line meets on the
// bridge's port: an answer at once, never a server that keeps it waiting.
#include "bridge/frame/port_holder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <vector>

#include "platform/listen_socket.h"
#include "util/json.h"

namespace ov::bridge {
namespace {

TEST(PortHolder, AnswersEveryRequestAtOnceThatACommandIsRunning) {
  PortHolder holder("127.0.0.1", 0);
  httplib::Client client("127.0.0.1", holder.port());
  client.set_read_timeout(std::chrono::seconds(10));  // a holder that never answers fails here
  const httplib::Headers key = {{"X-OV-Local-Key", "whatever"}};
  std::vector<httplib::Result> answers;
  answers.push_back(client.Get("/show"));
  answers.push_back(client.Get("/api/state", key));
  answers.push_back(client.Get("/"));
  answers.push_back(client.Post("/api/import", key, std::string(100000, '{'), "application/json"));
  for (const httplib::Result& r : answers) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(Json::parse(r->body, nullptr, false), (Json{{"ok", false}, {"error", "a command is running"}}));
  }
  const std::intptr_t second = platform::open_listen_socket("127.0.0.1", holder.port());
  EXPECT_EQ(second, platform::NO_SOCKET) << "the port stays held";
  if (second != platform::NO_SOCKET) platform::close_socket(second);
}

}  // namespace
}  // namespace ov::bridge
