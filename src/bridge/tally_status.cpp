#include "bridge/tally_status.h"

namespace ov::bridge {

Json TallyStatus::to_json() const {
  return Json{{"reachable", reachable}, {"company", company ? Json(*company) : Json()}, {"port", port}};
}

}  // namespace ov::bridge
