#include "tally/reply_verdict.h"

#include <array>

#include "tally/reply_text.h"
#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {
namespace {

constexpr size_t kMaxWords = 500;

// The reply as one whole XML document, or what keeps it from being one.
struct Reading {
  std::unique_ptr<ParsedReply> doc;
  std::string problem;  // "" when `doc` holds the document
};

bool is_blank(std::string_view text) { return util::trim(text).empty(); }

Reading read_document(const GatewayReply& reply) {
  if (reply.status < 200 || reply.status > 299) return {nullptr, "an HTTP " + std::to_string(reply.status) + " page"};
  if (is_blank(reply.text)) return {nullptr, "an empty reply"};
  auto parsed = std::make_unique<ParsedReply>();
  const auto result = parsed->doc.load_buffer(reply.text.data(), reply.text.size(), pugi::parse_default,
                                              pugi::encoding_utf8);
  if (result && parsed->root()) return {std::move(parsed), ""};
  const bool looks_like_xml = util::trim(reply.text).front() == '<';
  return {nullptr, looks_like_xml ? "a reply cut short or not well-formed" : "plain text, not XML"};
}

void fold_into(std::string& words, std::string_view text) {
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space) {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
}

// Every text under `node` but those of HEADER and DESC, folded.
void body_texts(pugi::xml_node node, std::string& words) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      if (!words.empty() && words.back() != ' ') words += ' ';
      fold_into(words, child.value());
    } else if (child.type() == pugi::node_element) {
      const std::string_view name = child.name();
      if (name != "HEADER" && name != "DESC") body_texts(child, words);
    }
  }
}

std::string capped(std::string words) {
  std::string trimmed(util::trim(words));
  if (trimmed.size() <= kMaxWords) return trimmed;
  return first_characters(trimmed, kMaxWords);
}

// A LINEERROR that speaks for the whole request, not for one object of an export.
bool refuses_request(pugi::xml_node line_error) {
  static constexpr std::array<std::string_view, 5> kFrame = {"ENVELOPE", "BODY", "DATA", "IMPORTDATA", "RESPONSE"};
  const std::string_view parent = line_error.parent().name();
  for (std::string_view name : kFrame)
    if (parent == name) return true;
  return false;
}

std::string status_of(pugi::xml_node root) {
  return std::string(util::trim(own_text(root.child("HEADER").child("STATUS"))));
}

bool carries_counts(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kCounts = {"<CREATED>", "<ALTERED>", "<DELETED>",
                                                              "<ERRORS>",  "<EXCEPTIONS>", "<IGNORED>"};
  for (std::string_view tag : kCounts)
    if (text.find(tag) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string refusal_words(pugi::xml_node root) {
  std::string words;
  for_each_element(root, "LINEERROR", [&](pugi::xml_node line) {
    const std::string text(util::trim(own_text(line)));
    if (text.empty()) return;
    if (!words.empty()) words += ' ';
    fold_into(words, text);
  });
  if (words.empty()) body_texts(root, words);
  return capped(std::move(words));
}

Outcome<std::unique_ptr<ParsedReply>> judge_export(const GatewayReply& reply) {
  Reading reading = read_document(reply);
  if (!reading.doc) return Unreadable{reading.problem};
  const pugi::xml_node root = reading.doc->root();
  const std::string_view name = root.name();
  if (name == "RESPONSE") return Refusal{refusal_words(root)};
  if (name != "ENVELOPE") return Unreadable{"a document that is not TallyPrime's reply"};
  const std::string status = status_of(root);
  if (!status.empty() && status != "1") return Refusal{refusal_words(root)};
  const pugi::xml_node line_error = first_descendant(root, "LINEERROR");
  if (line_error && refuses_request(line_error)) return Refusal{refusal_words(root)};
  return std::move(reading.doc);
}

ImportVerdict judge_import(const GatewayReply& reply) {
  Reading reading = read_document(reply);
  if (!reading.doc) return {ReplyKind::unreadable, reading.problem};
  if (carries_counts(reply.text)) return {ReplyKind::answer, ""};
  const pugi::xml_node root = reading.doc->root();
  const std::string_view name = root.name();
  const bool says_why = name == "RESPONSE" || (name == "ENVELOPE" && status_of(root) == "0");
  if (says_why) return {ReplyKind::refused, refusal_words(root)};
  return {ReplyKind::unreadable, "a reply without TallyPrime's counts"};
}

std::string refusal_text(const Refusal& refusal) {
  if (refusal.words.empty()) return "TallyPrime refused the request without giving a reason.";
  return "TallyPrime refused the request: \u201c" + refusal.words + "\u201d";
}

std::string unreadable_text(const Unreadable& unreadable) {
  return "TallyPrime's reply could not be read (" + unreadable.what + ").";
}

}  // namespace ov::tally
