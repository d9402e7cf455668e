#include "platform/tcp_listeners.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdint>

namespace ov::platform {

std::vector<TcpListener> tcp_listeners() {
  DWORD size = 0;
  GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
  if (size == 0) return {};
  // Whole 32-bit words, so the table's fields are aligned as the system writes them.
  std::vector<std::uint32_t> buffer((size + 3) / 4);
  DWORD filled = size;
  if (GetExtendedTcpTable(buffer.data(), &filled, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0) != NO_ERROR)
    return {};
  size_t bytes = std::min<size_t>(filled, buffer.size() * sizeof(std::uint32_t));
  return parse_tcp_owner_pid_table({reinterpret_cast<const char*>(buffer.data()), bytes});
}

}  // namespace ov::platform
