#include "books/recon_view.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "books/dates.h"
#include "util/text.h"

namespace ov::books {
namespace {

std::string lower(std::string_view text) { return util::to_lower_ascii(text); }

bool is_bank_group(const std::string& group) {
  const std::string g = lower(util::trim(group));
  return std::any_of(std::begin(BANK_GROUPS), std::end(BANK_GROUPS), [&](const char* b) { return g == b; });
}

// The group itself or any ancestor is a bank group; a loop in the tree ends the walk.
bool under_bank_group(const std::string& group, const tally::GroupParents& parents) {
  std::set<std::string> seen;
  std::string at = group;
  while (!at.empty() && seen.insert(lower(at)).second) {
    if (is_bank_group(at)) return true;
    auto it = std::find_if(parents.begin(), parents.end(), [&](const auto& p) { return lower(p.first) == lower(at); });
    if (it == parents.end()) return false;
    at = it->second;
  }
  return false;
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Voucher numbers: as numbers when both are digits ("9" before "10"), else as text.
bool number_less(const std::string& a, const std::string& b) {
  if (all_digits(a) && all_digits(b)) {
    const size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
    const std::string_view ta = za == std::string::npos ? "" : std::string_view(a).substr(za);
    const std::string_view tb = zb == std::string::npos ? "" : std::string_view(b).substr(zb);
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    return ta < tb;
  }
  return a < b;
}

bool shown_before(const tally::ReconLine& a, const tally::ReconLine& b) {
  if (a.date != b.date) return a.date > b.date;
  return number_less(b.voucherNumber, a.voucherNumber);
}

std::string search_text_of(const tally::ReconLine& l) {
  std::string text = display_date(l.date);
  for (const std::string* part : {&l.narration, &l.party, &l.bank, &l.voucherType, &l.voucherNumber})
    text += " " + *part;
  text += " " + amount_text(l.amount) + " " + display_date(l.bankersDate);
  return lower(text);
}

}  // namespace

std::vector<std::string> bank_ledgers(const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& parents) {
  std::vector<std::string> banks;
  for (const auto& l : ledgers)
    if (is_bank_group(l.parent) || (!parents.empty() && under_bank_group(l.parent, parents))) banks.push_back(l.name);
  std::sort(banks.begin(), banks.end());
  return banks;
}

ReconLines::ReconLines(std::vector<tally::ReconLine> unsorted) : lines(std::move(unsorted)) {
  std::stable_sort(lines.begin(), lines.end(), shown_before);
  search_text.reserve(lines.size());
  for (const auto& l : lines) search_text.push_back(search_text_of(l));
}

void ReconLines::refresh(size_t i) { search_text[i] = search_text_of(lines[i]); }

ReconView view_of(const ReconLines& all, const ReconQuery& query) {
  ReconView view;
  const std::string needle = lower(util::trim(query.q));
  const std::string status = lower(util::trim(query.status));
  view.total = all.lines.size();
  for (size_t i = 0; i < all.lines.size(); ++i) {
    const tally::ReconLine& l = all.lines[i];
    view.reconciled += l.reconciled;
    view.editable += l.editable;
    if (!query.bank.empty() && l.bank != query.bank) continue;
    if ((status == "reconciled" && !l.reconciled) || (status == "unreconciled" && l.reconciled)) continue;
    if (!needle.empty() && all.search_text[i].find(needle) == std::string::npos) continue;
    ++view.matched;
    if (view.rows.size() < RECON_MAX_ROWS) view.rows.push_back(i);
  }
  view.unreconciled = view.total - view.reconciled;
  return view;
}

Json line_json(const tally::ReconLine& line) {
  Json j = line;
  j["dateDisplay"] = display_date(line.date);
  j["bankDateDisplay"] = display_date(line.bankersDate);
  return j;
}

namespace {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_member(std::string& out, const char* key, std::string_view text) {
  out += '"';
  out += key;
  out += "\":";
  append_string(out, text);
  out += ',';
}

void append_member(std::string& out, const char* key, bool value) {
  out += '"';
  out += key;
  out += value ? "\":true," : "\":false,";
}

void append_member(std::string& out, const char* key, double value) {
  out += '"';
  out += key;
  out += "\":";
  out += amount_text(value);
  out += ',';
}

}  // namespace

std::string lines_json_text(const ReconLines& all, const std::vector<size_t>& rows) {
  std::string out = "[";
  out.reserve(rows.size() * 640);
  for (size_t i : rows) {
    const tally::ReconLine& l = all.lines[i];
    out += '{';
    append_member(out, "masterId", l.masterId);
    append_member(out, "guid", l.guid);
    append_member(out, "remoteId", l.remoteId);
    append_member(out, "editable", l.editable);
    append_member(out, "locked", l.locked);
    append_member(out, "date", l.date);
    append_member(out, "narration", l.narration);
    append_member(out, "party", l.party);
    append_member(out, "voucherType", l.voucherType);
    append_member(out, "voucherNumber", l.voucherNumber);
    append_member(out, "bank", l.bank);
    append_member(out, "amount", l.amount);
    append_member(out, "deposit", l.deposit);
    append_member(out, "withdrawal", l.withdrawal);
    append_member(out, "instrumentDate", l.instrumentDate);
    append_member(out, "instrumentNumber", l.instrumentNumber);
    append_member(out, "transactionType", l.transactionType);
    append_member(out, "allocationId", l.allocationId);
    append_member(out, "bankersDate", l.bankersDate);
    append_member(out, "reconciled", l.reconciled);
    append_member(out, "dateDisplay", display_date(l.date));
    append_member(out, "bankDateDisplay", display_date(l.bankersDate));
    out.back() = '}';
    out += ',';
  }
  if (out.back() == ',') out.back() = ']';
  else out += ']';
  return out;
}

std::string amount_text(double amount) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, amount).ptr;
  std::string out(text, end);
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

}  // namespace ov::books
