#define PCRE2_CODE_UNIT_WIDTH 8
#include "diagnosis/classify.h"

#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "util/text.h"

namespace ov::diagnosis {
namespace {

// A case-insensitive pattern compiled once. Matching shares the compiled code (read-only) and
// uses match data of its own on every call, so any thread may match.
class Pattern {
 public:
  explicit Pattern(std::string_view source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                          PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code_) throw std::logic_error("a built-in pattern does not compile");
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  ~Pattern() { pcre2_code_free(code_); }

  // Nothing when `text` does not match; otherwise the first group's text (empty when the
  // pattern has no group or the group took no part).
  std::optional<std::string> search(std::string_view text) const {
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code_, nullptr), pcre2_match_data_free);
    if (!data) return std::nullopt;
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(), nullptr);
    if (rc < 0) return std::nullopt;  // no match, or a limit reached: treated alike
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    if (rc < 2 || ov[2] == PCRE2_UNSET) return std::string();
    return std::string(text.substr(ov[2], ov[3] - ov[2]));
  }

 private:
  pcre2_code* code_ = nullptr;
};

const Pattern& internal_error_pattern() {
  static const Pattern p(R"(internal\s+error|software\s+exception|memory\s+access\s+violation)");
  return p;
}

const Pattern& tdl_pattern() {
  static const Pattern p(R"(\bTDL\b)");
  return p;
}

// One known wording of TallyPrime's LINEERROR messages. With a placeholder, the first group
// names what the message is about.
struct LineErrorRule {
  std::string_view pattern;
  IssueCode code;
  std::string_view placeholder;  // empty: the pattern captures nothing for the issue
};

// Tried in order; the first that matches decides.
constexpr LineErrorRule LINE_ERROR_RULES[] = {
    {R"(ledger\s+'([^']+)'\s+does\s+not\s+exist)", "LEDGER_MISSING", "ledger"},
    {R"(voucher\s*type\s+'([^']+)'\s+does\s+not\s+exist)", "VOUCHER_TYPE_MISSING", "vtype"},
    {R"(group\s+'([^']+)'\s+does\s+not\s+exist)", "GROUP_MISSING", "group"},
    {R"(could\s+not\s+set\s+'svcurrentcompany'\s+to\s+'([^']*)')", "COMPANY_NOT_OPEN", "company"},
    {R"(no\s+(valid\s+)?company|company\s+(is\s+)?not\s+(open|loaded|selected))", "NO_COMPANY", ""},
    {R"(before\s+(the\s+)?books|books\s+beginning|date\s+\S+\s+is\s+out\s+of\s+range)", "DATE_BEFORE_BOOKS", ""},
    {R"(educational|1st,?\s*2nd)", "EDUCATIONAL_MODE", ""},
    {R"(duplicate.*voucher\s*(no|number)|voucher\s*(no|number).*(already\s+exists|duplicate))",
     "VOUCHER_NUMBER_DUPLICATE", ""},
    {R"(totals?\s+do(es)?\s+not\s+match|dr\s*/?\s*cr.*(mismatch|not\s+match))", "AMOUNT_MISMATCH", ""},
    {R"(access\s+denied|security|not\s+authori[sz]ed|password)", "SECURITY", ""},
};
constexpr size_t RULE_COUNT = std::size(LINE_ERROR_RULES);

const std::vector<std::unique_ptr<Pattern>>& line_error_patterns() {
  static const auto patterns = [] {
    std::vector<std::unique_ptr<Pattern>> out;
    for (const auto& rule : LINE_ERROR_RULES) out.push_back(std::make_unique<Pattern>(rule.pattern));
    return out;
  }();
  return patterns;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Valid UTF-8 with every run of white space made one space and the ends trimmed.
std::string normalise_message(std::string_view message) {
  std::string text = util::sanitize_utf8(message);
  std::string out;
  out.reserve(text.size());
  bool in_space = false;
  for (char c : text) {
    if (is_space(c)) {
      in_space = true;
      continue;
    }
    if (in_space && !out.empty()) out += ' ';
    in_space = false;
    out += c;
  }
  return out;
}

// Lenient readers of the snapshot's JSON: a missing or wrongly typed key is its empty value.
const Json* member(const Json& snap, const char* key) {
  if (!snap.is_object()) return nullptr;
  auto it = snap.find(key);
  return it == snap.end() ? nullptr : &*it;
}

bool is_true(const Json& snap, const char* key) {
  const Json* v = member(snap, key);
  return v && v->is_boolean() && v->get<bool>();
}

bool is_false(const Json& snap, const char* key) {
  const Json* v = member(snap, key);
  return v && v->is_boolean() && !v->get<bool>();
}

std::optional<std::int64_t> integer_of(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::vector<std::int64_t> integers(const Json& snap, const char* key) {
  std::vector<std::int64_t> out;
  const Json* v = member(snap, key);
  if (!v || !v->is_array()) return out;
  for (const auto& e : *v)
    if (auto n = integer_of(e)) out.push_back(*n);
  return out;
}

std::string text_of(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  return v && v->is_string() ? std::string(util::trim(v->get_ref<const std::string&>())) : std::string();
}

bool contains(const std::vector<std::int64_t>& list, std::int64_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

Issue dialog_issue(const Json& dialog) {
  std::string text = text_of(dialog, "text");
  std::string shown = util::sanitize_utf8(text.empty() ? text_of(dialog, "title") : text);
  const IssueCode code = internal_error_pattern().search(text) ? IssueCode("TALLY_INTERNAL_ERROR")
                         : tdl_pattern().search(text)          ? IssueCode("TDL_ERROR")
                                                               : IssueCode("TALLY_DIALOG");
  return issue(code, {.params = {{"dialog", shown}}, .detail = shown});
}

Issue closed_port_issue(const Json& snap, std::int64_t expected, const std::vector<std::int64_t>& listening) {
  const Json* age = member(snap, "ageSeconds");
  if (age && age->is_number() && age->get<double>() < 45.0) {
    // Ages are never negative; the clamp also keeps a hostile value in range of the cast.
    auto whole = static_cast<std::int64_t>(std::max(0.0, age->get<double>()));
    return issue("TALLY_STARTING", {.params = {{"age", whole}}});
  }
  if (!listening.empty()) {
    auto lowest = *std::min_element(listening.begin(), listening.end());
    return issue("PORT_MISMATCH", {.params = {{"found", lowest}, {"port", expected}}});
  }
  return issue("GATEWAY_OFF", {.params = {{"port", expected}}});
}

}  // namespace

Issue classify_unreachable(const Json& snap, bool during_import, const std::vector<std::uint32_t>& pids_before) {
  const Json* port = member(snap, "expectedPort");
  std::int64_t expected = port ? integer_of(*port).value_or(DEFAULT_PORT) : DEFAULT_PORT;

  if (is_false(snap, "platformKnown")) return issue("UNKNOWN", {.detail = std::string(STATE_UNREADABLE)});

  auto pids = integers(snap, "pids");
  if (during_import && !pids_before.empty() &&
      std::none_of(pids_before.begin(), pids_before.end(), [&](std::uint32_t p) { return contains(pids, p); }))
    return issue("TALLY_CRASHED");

  if (!is_true(snap, "running")) return issue(during_import ? IssueCode("TALLY_CRASHED") : IssueCode("TALLY_NOT_RUNNING"));

  if (const Json* dialogs = member(snap, "dialogs"); dialogs && dialogs->is_array() && !dialogs->empty())
    return dialog_issue(dialogs->front());

  if (is_true(snap, "hung")) return issue("TALLY_HUNG");

  auto listening = integers(snap, "listeningPorts");
  if (!contains(listening, expected) && !is_true(snap, "portOpen")) return closed_port_issue(snap, expected, listening);

  return issue("TALLY_BLOCKED");
}

Issue classify_unreachable(const ProbeSnapshot& snapshot, bool during_import,
                           const std::vector<std::uint32_t>& pids_before) {
  return classify_unreachable(snapshot.to_json(), during_import, pids_before);
}

std::vector<Issue> classify_line_errors(const std::vector<std::string>& line_errors) {
  struct Group {
    size_t rule;           // RULE_COUNT for an unrecognised message
    std::string text;      // the first message's normalised text
    std::string captured;  // the first message's placeholder value
    int count = 0;
  };
  const auto& patterns = line_error_patterns();
  std::vector<Group> groups;                               // in order of first appearance
  std::map<std::pair<size_t, std::string>, size_t> index;  // (rule, group key) -> group

  for (const auto& message : line_errors) {
    std::string text = normalise_message(message);
    if (text.empty()) continue;
    size_t rule = RULE_COUNT;
    std::string key = text, captured;
    for (size_t i = 0; i < RULE_COUNT; ++i) {
      auto found = patterns[i]->search(text);
      if (!found) continue;
      rule = i;
      const auto& r = LINE_ERROR_RULES[i];
      key = r.placeholder.empty() ? std::string(r.code.name()) : *found;
      if (!r.placeholder.empty()) captured = *found;
      break;
    }
    auto [at, added] = index.try_emplace({rule, std::move(key)}, groups.size());
    if (added) groups.push_back({rule, std::move(text), std::move(captured), 0});
    ++groups[at->second].count;
  }

  std::vector<Issue> issues;
  for (const auto& g : groups) {
    IssueArgs args{.params = {{"count", g.count}}, .detail = g.text};
    IssueCode code = "TALLY_REJECTED";
    if (g.rule < RULE_COUNT) {
      const auto& r = LINE_ERROR_RULES[g.rule];
      code = r.code;
      if (!r.placeholder.empty()) args.params.emplace_back(std::string(r.placeholder), g.captured);
    }
    issues.push_back(issue(code, args));
  }
  return issues;
}

}  // namespace ov::diagnosis
