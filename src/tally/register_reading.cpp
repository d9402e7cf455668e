#include "tally/register_reading.h"

#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {

std::string remote_id_of(pugi::xml_node voucher) {
  return std::string(util::trim(voucher.attribute("REMOTEID").value()));
}

RegisterReading::RegisterReading(std::unique_ptr<ParsedReply> reply) : reply_(std::move(reply)) {
  if (!reply_) return;
  for_each_element(reply_->root(), "VOUCHER", [&](pugi::xml_node voucher) {
    const std::string id = remote_id_of(voucher);
    if (!id.empty()) by_remote_id_[id].push_back(vouchers_.size());
    vouchers_.emplace_back(voucher);
  });
}

std::vector<ExportedVoucher> RegisterReading::with_remote_id(const std::string& remote_id) const {
  std::vector<ExportedVoucher> found;
  if (auto it = by_remote_id_.find(remote_id); it != by_remote_id_.end())
    for (size_t i : it->second) found.push_back(vouchers_[i]);
  return found;
}

int RegisterReading::count(const std::string& remote_id) const {
  auto it = by_remote_id_.find(remote_id);
  return it == by_remote_id_.end() ? 0 : static_cast<int>(it->second.size());
}

RegisterReading read_register(std::string_view reply) { return RegisterReading(parse(reply)); }

}  // namespace ov::tally
