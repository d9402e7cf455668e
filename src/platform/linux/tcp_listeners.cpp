#include "platform/tcp_listeners.h"

namespace ov::platform {

std::optional<std::vector<TcpListener>> tcp_listeners() { return std::vector<TcpListener>{}; }

}  // namespace ov::platform
