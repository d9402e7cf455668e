#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdint>

namespace ov::platform {

// The table may grow between the size query and the read (a program opened a port); the call
// then says so with the size it needs now, and the read is tried again with that.
std::optional<std::vector<TcpListener>> tcp_listeners() {
  constexpr int ATTEMPTS = 8;
  DWORD size = 0;
  DWORD status = GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
  for (int attempt = 0; attempt < ATTEMPTS && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    // Whole 32-bit words, so the table's fields are aligned as the system writes them; some room
    // to spare for rows added meanwhile.
    std::vector<std::uint32_t> buffer((size + 3) / 4 + 64);
    DWORD filled = static_cast<DWORD>(buffer.size() * sizeof(std::uint32_t));
    status = GetExtendedTcpTable(buffer.data(), &filled, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (status == NO_ERROR) {
      size_t bytes = std::min<size_t>(filled, buffer.size() * sizeof(std::uint32_t));
      return parse_tcp_owner_pid_table({reinterpret_cast<const char*>(buffer.data()), bytes});
    }
    size = filled;
  }
  return std::nullopt;
}

}  // namespace ov::platform
