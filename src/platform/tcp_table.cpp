#include "platform/tcp_listeners.h"

namespace ov::platform {
namespace {

constexpr size_t HEADER_BYTES = 4;
constexpr size_t ROW_BYTES = 24;
constexpr size_t LOCAL_PORT_OFFSET = 8;
constexpr size_t OWNING_PID_OFFSET = 20;

// Windows runs little-endian only, so the table's "machine order" is read as little-endian
// here, which keeps this parser the same on any system that tests it.
std::uint32_t read_u32(std::string_view b, size_t at) {
  auto byte = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

}  // namespace

std::vector<TcpListener> parse_tcp_owner_pid_table(std::string_view bytes) {
  std::vector<TcpListener> out;
  if (bytes.size() < HEADER_BYTES) return out;
  std::uint64_t rows = read_u32(bytes, 0);
  std::uint64_t held = (bytes.size() - HEADER_BYTES) / ROW_BYTES;
  if (rows > held) rows = held;
  out.reserve(static_cast<size_t>(rows));
  for (size_t i = 0; i < rows; ++i) {
    size_t row = HEADER_BYTES + i * ROW_BYTES;
    // The low 16 bits hold the port in network order: its first byte in memory is the high one.
    auto hi = static_cast<unsigned char>(bytes[row + LOCAL_PORT_OFFSET]);
    auto lo = static_cast<unsigned char>(bytes[row + LOCAL_PORT_OFFSET + 1]);
    out.push_back({static_cast<std::uint16_t>(hi << 8 | lo), read_u32(bytes, row + OWNING_PID_OFFSET)});
  }
  return out;
}

}  // namespace ov::platform
