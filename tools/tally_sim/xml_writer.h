#pragma once

#include <string>

#include <pugixml.hpp>

namespace ov::sim {

// Appends an element and everything below it as TallyPrime writes XML: one element per line,
// indented one space per level starting at `depth`, texts and attribute values escaped
// (apostrophes and quotes included), an element without content written as <TAG/>.
void write_element(std::string& out, pugi::xml_node element, int depth);

// Appends "<TAG>text</TAG>" or "<TAG TYPE="type">text</TAG>" on its own indented line.
void write_leaf(std::string& out, int depth, const char* tag, const std::string& text, const char* type = nullptr);

}  // namespace ov::sim
