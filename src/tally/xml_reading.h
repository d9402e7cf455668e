#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace ov::tally {

// The element's own text: its character data up to its first child element (comments and
// CDATA sections do not break it), without reserved marks (TallyPrime's "&#4; Primary" reads
// " Primary"). Empty when there is none.
std::string own_text(pugi::xml_node element);

// own_text of the first direct child named `tag`, trimmed; empty when there is no such child.
std::string child_text(pugi::xml_node element, const char* tag);

// The attribute's value without reserved marks, trimmed; empty when absent.
std::string attribute_text(pugi::xml_node element, const char* name);

// An object's name: its attribute_text NAME, or when that is empty the trimmed text of its
// first NAME child; empty when neither gives one.
std::string object_name(pugi::xml_node element);

// Calls fn(element) for every element named `tag` in the tree under `root`, `root` included,
// in document order. Iterative, so deep nesting cannot exhaust the stack.
template <typename Fn>
void for_each_element(pugi::xml_node root, const char* tag, Fn&& fn) {
  const std::string_view wanted(tag);
  pugi::xml_node node = root;
  while (node) {
    if (node.type() == pugi::node_element && wanted == node.name()) fn(node);
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

// The first element named `tag` strictly below `root` in document order, or a null node.
pugi::xml_node first_descendant(pugi::xml_node root, const char* tag);

}  // namespace ov::tally
