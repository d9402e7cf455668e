#include "tally_sim.h"

#include <stdexcept>

#include "ov/build_config.h"

namespace ov::sim {

struct TallySimulator::Impl {};

TallySimulator::TallySimulator() : impl_(std::make_unique<Impl>()) {}
TallySimulator::~TallySimulator() = default;

std::string TallySimulator::fixture_path(const std::string& name) {
  return std::string(ov::build::SOURCE_DIR) + "/tools/tally_sim/fixtures/" + name + ".json";
}

}  // namespace ov::sim
