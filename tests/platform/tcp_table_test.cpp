#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tcp_listeners.h"

namespace ov::platform {
namespace {

// Bytes of a MIB_TCPTABLE_OWNER_PID as Windows writes them: a row count, then rows of
// state, local address, local port (network order in the low 16 bits), remote address,
// remote port, owning pid, each a little-endian 32-bit number.
std::string recorded(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const std::string THREE_LISTENERS = recorded({
    0x03, 0x00, 0x00, 0x00,
    // LISTEN, 0.0.0.0:9000, pid 4321
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x28, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x10, 0x00, 0x00,
    // LISTEN, 0.0.0.0:135, pid 1000
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x87, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00,
    // LISTEN, 127.0.0.1:9000, pid 4321 (the same port on a second address)
    0x02, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x01, 0x23, 0x28, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x10, 0x00, 0x00,
});

TEST(TcpTable, ReadsEveryRowWithHostOrderPortAndPid) {
  std::vector<TcpListener> expected = {{9000, 4321}, {135, 1000}, {9000, 4321}};
  EXPECT_EQ(parse_tcp_owner_pid_table(THREE_LISTENERS), expected);
}

TEST(TcpTable, HighPortsAndPidsKeepAllTheirBits) {
  std::string table = recorded({0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0xFF, 0xFE, 0xAB, 0xCD,  // garbage above the low 16 bits is ignored
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0xF2});
  std::vector<TcpListener> expected = {{65534, 0xF2345678u}};
  EXPECT_EQ(parse_tcp_owner_pid_table(table), expected);
}

TEST(TcpTable, ShortOrInconsistentBuffersGiveOnlyWhatTheyHold) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t rows;
  };
  std::string claims_five = THREE_LISTENERS;
  claims_five[0] = 0x05;
  const Case cases[] = {
      {"empty", "", 0},
      {"shorter than the count", recorded({0x01, 0x00}), 0},
      {"no rows", recorded({0x00, 0x00, 0x00, 0x00}), 0},
      {"count above the rows held", claims_five, 3},
      {"last row cut off", THREE_LISTENERS.substr(0, THREE_LISTENERS.size() - 1), 2},
      {"count below the rows held", recorded({0x00, 0x00, 0x00, 0x00}) + THREE_LISTENERS.substr(4), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tcp_owner_pid_table(c.bytes).size(), c.rows) << c.what;
}

}  // namespace
}  // namespace ov::platform
