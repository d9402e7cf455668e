#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "tally/exported_voucher.h"
#include "tally/reply_decoding.h"

namespace ov::tally {

// The vouchers of one Voucher Register reply, whole as TallyPrime exported them. Owns the
// parsed reply; the elements live as long as the reading. Movable, not copyable.
class RegisterReading {
 public:
  RegisterReading() = default;
  explicit RegisterReading(std::unique_ptr<ParsedReply> reply);

  // The VOUCHER elements in reply order.
  const std::vector<ExportedVoucher>& vouchers() const { return vouchers_; }
  // The vouchers carrying `remote_id` (trimmed REMOTEID attribute), in reply order.
  std::vector<ExportedVoucher> with_remote_id(const std::string& remote_id) const;
  // How many vouchers carry `remote_id`.
  int count(const std::string& remote_id) const;

 private:
  std::unique_ptr<ParsedReply> reply_;
  std::vector<ExportedVoucher> vouchers_;
  std::unordered_map<std::string, std::vector<size_t>> by_remote_id_;
};

// The reading of a decoded, sanitized register reply; empty when it does not parse.
RegisterReading read_register(std::string_view reply);

// A voucher's trimmed REMOTEID attribute.
std::string remote_id_of(pugi::xml_node voucher);

}  // namespace ov::tally
