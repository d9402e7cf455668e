#include "platform/tcp_listeners.h"

namespace ov::platform {

std::vector<TcpListener> tcp_listeners() { return {}; }

}  // namespace ov::platform
