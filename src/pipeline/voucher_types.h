#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tally/records.h"

namespace ov::pipeline {

// Voucher type name -> the name of its parent type, as the company lists them ("Bank
// Payment" -> "Payment"). An empty parent counts as none.
using VoucherTypeParents = std::unordered_map<std::string, std::string>;

// The company's voucher types by what TallyPrime reserves them as. A predefined type keeps its
// reserved name when the company renames it (<VOUCHERTYPE NAME="GST Sale Invoice"
// RESERVEDNAME="Sales">, its PARENT its own name); a type the company made is based on the type
// it names as its parent. Names compare as TallyPrime compares them, without regard to case.
class VoucherTypes {
 public:
  VoucherTypes() = default;
  explicit VoucherTypes(const std::vector<tally::VoucherTypeEntry>& types);
  // Types known by their parents alone, none of them reserved.
  VoucherTypes(const VoucherTypeParents& parents);  // NOLINT(google-explicit-constructor): a plain list converts

  // The company's own name for `type`: the company's spelling of the type of that name; else,
  // for a reserved name ("Payment"), the name of the type reserved as it ("Bank Payment
  // Voucher"); else `type` as given.
  std::string company_name(std::string_view type) const;

  // The reserved type `type` is based on: "Payment" for Payment renamed, for a type under it
  // and for a type whose parent is named "Payment"; the last name reached when the chain names
  // no reserved type (`type` itself when the company does not list it).
  std::string base(std::string_view type) const;

 private:
  struct Type {
    std::string name;
    std::string parent;
    std::string reserved_name;
  };
  const Type* find(std::string_view name) const;

  std::unordered_map<std::string, Type> by_key_;                // name_key(name) -> the type
  std::unordered_map<std::string, std::string> by_reserved_;  // name_key(reserved name) -> name
};

}  // namespace ov::pipeline
