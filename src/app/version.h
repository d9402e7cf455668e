#pragma once

#include <array>
#include <string_view>

namespace ov::app {

// Versions of the connector as the service publishes them ("4.5", "4.5.1"): the one rule by
// which the bridge's update test and the troubleshooting checks compare them.

// The first three dot-separated pieces of a version as whole numbers; a piece that is not a
// decimal number (blanks around it allowed) counts as 0, missing pieces as 0.
std::array<long long, 3> version_tuple(std::string_view version);

// True when `version` is older than `other` by version_tuple, so "4.5" and "4.5.0" are equal.
bool version_older(std::string_view version, std::string_view other);

}  // namespace ov::app
