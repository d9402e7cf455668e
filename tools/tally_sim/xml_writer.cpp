/*
 * Serialises XML into a string that the caller owns and that is only ever appended to.
 * write_element walks a pugixml tree depth first, recursing one level deeper per child element,
 * while write_leaf builds a single line from plain strings without a tree.
 */
#include "xml_writer.h"

#include "tally_text.h"

namespace ov::sim {

namespace {

// depth must not be negative, since the cast would turn -1 into a huge count.
void indent(std::string& out, int depth) {
  out.append(static_cast<size_t>(depth), ' ');
}

// Leaves the tag unclosed so the caller can finish it with "/>" or ">".
void write_start(std::string& out, pugi::xml_node element) {
  out += '<';
  out += element.name();
  for (pugi::xml_attribute a : element.attributes()) {
    out += ' ';
    out += a.name();
    out += "=\"";
    append_escaped(out, a.value());
    out += '"';
  }
}

}  // namespace

void write_element(std::string& out, pugi::xml_node element, int depth) {
  indent(out, depth);
  write_start(out, element);
  pugi::xml_node first = element.first_child();
  if (!first) {
    out += "/>\n";
    return;
  }
  // A lone text child stays on the tag's line, so no line break or indentation becomes part of its
  // value.
  if (first.type() == pugi::node_pcdata && !first.next_sibling()) {
    out += '>';
    append_escaped(out, first.value());
    out += "</";
    out += element.name();
    out += ">\n";
    return;
  }
  out += ">\n";
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_element) {
      // CDATA comes out as escaped text; comments and other node kinds are dropped.
      write_element(out, child, depth + 1);
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      indent(out, depth + 1);
      append_escaped(out, child.value());
      out += '\n';
    }
  }
  indent(out, depth);
  out += "</";
  out += element.name();
  out += ">\n";
}

// Empty text gives <TAG></TAG>, unlike write_element's short form. Only text is escaped, so tag
// and type must already be valid XML.
void write_leaf(std::string& out, int depth, const char* tag, const std::string& text, const char* type) {
  indent(out, depth);
  out += '<';
  out += tag;
  if (type) {
    out += " TYPE=\"";
    out += type;
    out += '"';
  }
  out += '>';
  append_escaped(out, text);
  out += "</";
  out += tag;
  out += ">\n";
}

}  // namespace ov::sim
