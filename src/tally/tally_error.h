#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ov::tally {

// The only error the gateway client raises: a transport failure talking to TallyPrime. The
// message is written for the user; `kind` is "connect", "timeout" or "other".
class TallyError : public std::runtime_error {
 public:
  explicit TallyError(const std::string& message, std::string kind = "other")
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

}  // namespace ov::tally
