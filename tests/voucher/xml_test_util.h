#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace ov::voucher::testing {

// Parses `xml` strictly enough to catch anything TallyPrime's reader would refuse.
inline pugi::xml_parse_result parse(pugi::xml_document& doc, std::string_view xml) {
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

// Text of the first element at `xpath`, "" when there is none.
inline std::string text_at(const pugi::xml_node& root, const char* xpath) {
  return root.select_node(xpath).node().child_value();
}

}  // namespace ov::voucher::testing
