#include "books/ledger_use.h"

#include <unordered_map>

#include "tally/xml_reading.h"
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
  for (pugi::xml_node voucher : reading.vouchers()) {
    if (leaving_out.count(tally::remote_id_of(voucher))) continue;
    std::set<std::string> named;  // each ledger counts once per voucher
    auto note = [&](pugi::xml_node element) {
      if (auto it = by_key.find(name_key(tally::own_text(element))); it != by_key.end()) named.insert(it->first);
    };
    tally::for_each_element(voucher, "LEDGERNAME", note);
    tally::for_each_element(voucher, "PARTYLEDGERNAME", note);
    for (const std::string& key : named)
      for (const std::string& name : by_key[key]) ++counts[name];
  }
  return counts;
}

}  // namespace ov::books
