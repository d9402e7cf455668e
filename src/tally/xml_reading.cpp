#include "tally/xml_reading.h"

#include "tally/reserved_marks.h"
#include "util/text.h"

namespace ov::tally {

std::string own_text(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) break;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return without_reserved_marks(std::move(text));
}

std::string child_text(pugi::xml_node element, const char* tag) {
  pugi::xml_node child = element.child(tag);
  return child ? std::string(util::trim(own_text(child))) : std::string();
}

std::string attribute_text(pugi::xml_node element, const char* name) {
  return std::string(util::trim(without_reserved_marks(element.attribute(name).value())));
}

std::string object_name(pugi::xml_node element) {
  std::string attribute = attribute_text(element, "NAME");
  if (!attribute.empty()) return attribute;
  return child_text(element, "NAME");
}

pugi::xml_node first_descendant(pugi::xml_node root, const char* tag) {
  pugi::xml_node found;
  for (pugi::xml_node child = root.first_child(); child && !found; child = child.next_sibling()) {
    for_each_element(child, tag, [&](pugi::xml_node element) {
      if (!found) found = element;
    });
  }
  return found;
}

}  // namespace ov::tally
