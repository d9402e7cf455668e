#include "pipeline/local_time.h"

namespace ov::pipeline {

double unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count();
}

}  // namespace ov::pipeline
