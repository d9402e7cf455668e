#include "books/ledger_use.h"

#include <unordered_map>

#include "util/text.h"

namespace ov::books {
namespace {

std::string name_key(std::string_view name) { return util::to_lower_ascii(util::trim(name)); }

}  // namespace

std::map<std::string, int> vouchers_using(const tally::RegisterReading& reading, const std::vector<std::string>& ledgers,
                                          const std::set<std::string>& leaving_out) {
  std::map<std::string, int> counts;
  std::unordered_map<std::string, std::vector<std::string>> by_key;  // one key may stand for two spellings
  for (const std::string& name : ledgers) {
    counts[name] = 0;
    by_key[name_key(name)].push_back(name);
  }
  for (const tally::ExportedVoucher& voucher : reading.vouchers()) {
    const std::vector<tally::ReconLine> lines = voucher.recon_lines();
    if (lines.empty() || leaving_out.count(lines.front().remoteId)) continue;
    std::set<std::string> named;  // each ledger counts once per voucher
    for (const tally::ReconLine& line : lines)
      if (by_key.count(name_key(line.bank))) named.insert(name_key(line.bank));
    for (const std::string& key : named)
      for (const std::string& name : by_key[key]) ++counts[name];
  }
  return counts;
}

}  // namespace ov::books
