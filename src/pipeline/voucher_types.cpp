#include "pipeline/voucher_types.h"

#include <unordered_set>

#include "pipeline/text_fold.h"

namespace ov::pipeline {

VoucherTypes::VoucherTypes(const std::vector<tally::VoucherTypeEntry>& types) {
  for (const tally::VoucherTypeEntry& t : types) {
    by_key_.try_emplace(name_key(t.name), Type{t.name, t.parent, t.reserved_name});
    if (!t.reserved_name.empty()) by_reserved_.try_emplace(name_key(t.reserved_name), t.name);
  }
}

VoucherTypes::VoucherTypes(const VoucherTypeParents& parents) {
  for (const auto& [name, parent] : parents) by_key_.try_emplace(name_key(name), Type{name, parent, ""});
}

const VoucherTypes::Type* VoucherTypes::find(std::string_view name) const {
  auto it = by_key_.find(name_key(name));
  return it == by_key_.end() ? nullptr : &it->second;
}

std::string VoucherTypes::company_name(std::string_view type) const {
  if (const Type* t = find(type)) return t->name;
  if (auto it = by_reserved_.find(name_key(type)); it != by_reserved_.end()) return it->second;
  return std::string(type);
}

std::string VoucherTypes::base(std::string_view type) const {
  std::string name(type);
  std::unordered_set<std::string> seen;
  while (seen.insert(name_key(name)).second) {
    const Type* t = find(name);
    if (!t) return name;
    if (!t->reserved_name.empty()) return t->reserved_name;
    if (t->parent.empty() || name_key(t->parent) == name_key(t->name)) return t->name;
    name = t->parent;
  }
  return name;
}

}  // namespace ov::pipeline
