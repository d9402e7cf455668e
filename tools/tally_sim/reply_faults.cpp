#include "reply_faults.h"

#include <stdexcept>

namespace ov::sim {

std::string with_bad_char_refs(const std::string& xml) {
  static const std::string kJunk = std::string("&#4;&#xD800;") + '\x01' + '\x1F';
  std::string out;
  out.reserve(xml.size() + xml.size() / 8);
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    bool text_follows = xml[i] == '>' && i + 1 < xml.size() && xml[i + 1] != '<' && xml[i + 1] != '\n';
    if (text_follows) out += kJunk;
  }
  return out;
}

std::string to_latin1(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    size_t length = 1;
    if (c >= 0xF0 && i + 3 < utf8.size()) {
      code = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && i + 2 < utf8.size()) {
      code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      length = 2;
    }
    if (code <= 0xFF) {
      out += static_cast<char>(code);
    } else {
      out += "&#" + std::to_string(code) + ";";
    }
    i += length;
  }
  return out;
}

void spoil_reply(RawReply& reply, const std::string& shape) {
  if (shape == "error_page") {
    reply.status = 500;
    reply.content_type = "text/html";
    reply.body = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>";
  } else if (shape == "empty") {
    reply.body.clear();
  } else if (shape == "cut") {
    reply.body.resize(reply.body.size() / 2);
  } else if (shape == "plain_text") {
    reply.content_type = "text/plain";
    reply.body = "Server busy, please try again later.";
  } else if (shape == "drop") {
    reply.drop = true;
  } else {
    throw std::invalid_argument("unknown reply spoiling: " + shape);
  }
}

void apply_reply_faults(RawReply& reply, const FaultBoard& faults) {
  if (faults.active(FaultKind::bad_char_refs)) reply.body = with_bad_char_refs(reply.body);
  if (faults.active(FaultKind::latin1_reply)) {
    reply.body = to_latin1(reply.body);
    reply.content_type = "text/xml; charset=ISO-8859-1";
  }
  if (auto failure = faults.get(FaultKind::http_500)) {
    reply.status = failure->status > 0 ? failure->status : 500;
    if (!failure->body.empty()) reply.body = failure->body;
  }
}

}  // namespace ov::sim
