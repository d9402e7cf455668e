#include "exports.h"

#include <algorithm>
#include <sstream>

#include "fixture.h"
#include "reply_frame.h"
#include "tally_text.h"
#include "xml_writer.h"

namespace ov::sim {

namespace {

// TallyPrime names the root of the group tree with a leading U+0004, written as a reference.
constexpr const char* kPrimaryParent = "&#4; Primary";

std::string no_spaces_lower(std::string_view text) {
  std::string out;
  for (char c : lower(text)) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The fields a collection asks for, lower-cased without blanks ("Starting From" -> "startingfrom").
std::vector<std::string> requested_fields(pugi::xml_node collection) {
  std::vector<std::string> fields;
  for (pugi::xml_node child : collection.children()) {
    std::string tag = upper(child.name());
    if (tag != "NATIVEMETHOD" && tag != "FETCH") continue;
    std::stringstream list(child.text().get());
    std::string item;
    while (std::getline(list, item, ',')) {
      std::string field = no_spaces_lower(trim(item));
      if (!field.empty() && std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    }
  }
  return fields;
}

bool wants(const std::vector<std::string>& fields, const char* field) {
  return std::find(fields.begin(), fields.end(), field) != fields.end() ||
         std::find(fields.begin(), fields.end(), "*") != fields.end();
}

void open_object(std::string& out, const char* tag, const std::string& name, const std::string& reserved) {
  out += "    <";
  out += tag;
  out += " NAME=\"";
  append_escaped(out, name);
  out += "\" RESERVEDNAME=\"";
  append_escaped(out, reserved);
  out += "\">\n";
}

void close_object(std::string& out, const char* tag) {
  out += "    </";
  out += tag;
  out += ">\n";
}

void write_companies(std::string& out, const ExportScope& scope, const std::vector<std::string>& fields) {
  for (const Company* c : scope.loaded) {
    open_object(out, "COMPANY", c->name, "");
    if (wants(fields, "name")) write_leaf(out, 5, "NAME", c->name, "String");
    if (wants(fields, "guid")) write_leaf(out, 5, "GUID", c->guid, "String");
    if (wants(fields, "startingfrom")) write_leaf(out, 5, "STARTINGFROM", c->starting_from, "Date");
    if (wants(fields, "booksfrom")) write_leaf(out, 5, "BOOKSFROM", c->books_from, "Date");
    if (wants(fields, "endingat")) write_leaf(out, 5, "ENDINGAT", year_end(c->starting_from), "Date");
    close_object(out, "COMPANY");
  }
}

void write_name_list(std::string& out, const std::string& name) {
  out += "     <LANGUAGENAME.LIST>\n      <NAME.LIST TYPE=\"String\">\n";
  write_leaf(out, 7, "NAME", name);
  out += "      </NAME.LIST>\n     </LANGUAGENAME.LIST>\n";
}

void write_parent(std::string& out, const Master& m, bool empty_primary) {
  if (m.parent.empty() && empty_primary) {
    out += "     <PARENT/>\n";
  } else if (m.parent.empty()) {
    out += "     <PARENT TYPE=\"String\">";
    out += kPrimaryParent;
    out += "</PARENT>\n";
  } else {
    write_leaf(out, 5, "PARENT", m.parent, "String");
  }
}

std::vector<const Master*> sorted_by_name(const std::vector<Master>& list) {
  std::vector<const Master*> out;
  for (const Master& m : list) out.push_back(&m);
  std::stable_sort(out.begin(), out.end(), [](const Master* a, const Master* b) { return lower(a->name) < lower(b->name); });
  return out;
}

void write_masters(std::string& out, const char* tag, const std::vector<Master>& list,
                   const std::vector<std::string>& fields, bool empty_primary) {
  for (const Master* m : sorted_by_name(list)) {
    open_object(out, tag, m->name, m->reserved_name);
    for (const std::string& f : fields) {
      if (f == "*") continue;
      if (f == "name") write_name_list(out, m->name);
      else if (f == "parent") write_parent(out, *m, empty_primary);
      else if (f == "guid") write_leaf(out, 5, "GUID", m->guid, "String");
      else if (f == "masterid") write_leaf(out, 5, "MASTERID", " " + std::to_string(m->master_id), "Number");
      else if (f == "alterid") write_leaf(out, 5, "ALTERID", " " + std::to_string(m->alter_id), "Number");
      else if (auto it = m->fields.find(upper(f)); it != m->fields.end() && it->is_string())
        write_leaf(out, 5, upper(f).c_str(), it->get<std::string>(), "String");
    }
    if (wants(fields, "*")) {
      write_name_list(out, m->name);
      write_parent(out, *m, empty_primary);
      write_leaf(out, 5, "GUID", m->guid, "String");
    }
    close_object(out, tag);
  }
}

std::vector<Voucher*> vouchers_between(Company& c, const std::string& from, const std::string& to) {
  std::vector<Voucher*> out;
  for (auto& v : c.vouchers) {
    if (v->date >= from && v->date <= to) out.push_back(v.get());
  }
  std::stable_sort(out.begin(), out.end(), [](const Voucher* a, const Voucher* b) { return a->date < b->date; });
  return out;
}

// The voucher's own amount: its party line's, else its first line's, signed as stored.
long long voucher_amount(const Voucher& v) {
  pugi::xml_node e = v.element();
  std::string party = lower(trim(e.child("PARTYLEDGERNAME").text().get()));
  pugi::xml_node chosen;
  for (pugi::xml_node line : e.children()) {
    std::string_view n = line.name();
    if (n != "ALLLEDGERENTRIES.LIST" && n != "LEDGERENTRIES.LIST") continue;
    if (!chosen) chosen = line;
    if (!party.empty() && lower(trim(line.child("LEDGERNAME").text().get())) == party) {
      chosen = line;
      break;
    }
  }
  return parse_paise(chosen.child("AMOUNT").text().get()).value_or(0);
}

void write_voucher_fields(std::string& out, const Voucher& v, const std::vector<std::string>& fields) {
  pugi::xml_node e = v.element();
  std::vector<std::string> list = fields;
  if (wants(fields, "*")) {
    list = {"date", "vouchertypename", "vouchernumber", "narration", "partyledgername", "amount", "guid", "masterid"};
  }
  for (const std::string& f : list) {
    if (f == "date") write_leaf(out, 5, "DATE", v.date, "Date");
    else if (f == "amount") write_leaf(out, 5, "AMOUNT", format_grouped(voucher_amount(v)), "Amount");
    else if (f == "guid") write_leaf(out, 5, "GUID", v.guid, "String");
    else if (f == "masterid") write_leaf(out, 5, "MASTERID", " " + std::to_string(v.master_id), "Number");
    else if (f == "vouchertypename") write_leaf(out, 5, "VOUCHERTYPENAME", v.voucher_type, "String");
    else if (pugi::xml_node child = e.child(upper(f).c_str()); child && !child.first_child().first_child())
      write_leaf(out, 5, upper(f).c_str(), child.text().get(), "String");
  }
}

// A field of the lines asked for (AllLedgerEntries.LedgerName, AllLedgerEntries.Amount) lists them,
// each with its ledger and its signed amount.
void write_ledger_lines(std::string& out, const Voucher& v, const std::vector<std::string>& fields) {
  if (!wants(fields, "allledgerentries.ledgername") && !wants(fields, "allledgerentries.amount")) return;
  for (pugi::xml_node line : v.element().children()) {
    const std::string_view n = line.name();
    if (n != "ALLLEDGERENTRIES.LIST" && n != "LEDGERENTRIES.LIST") continue;
    out.append(5, ' ');
    out += "<ALLLEDGERENTRIES.LIST>\n";
    write_leaf(out, 6, "LEDGERNAME", line.child("LEDGERNAME").text().get(), "String");
    write_leaf(out, 6, "AMOUNT", format_grouped(parse_paise(line.child("AMOUNT").text().get()).value_or(0)), "Amount");
    out.append(5, ' ');
    out += "</ALLLEDGERENTRIES.LIST>\n";
  }
}

void write_day_book(std::string& out, Company& c, const std::vector<std::string>& fields) {
  // The Day Book shows the current period only, whatever range was asked for.
  for (Voucher* v : vouchers_between(c, c.period_from, c.period_to)) {
    out += "    <VOUCHER VCHTYPE=\"";
    append_escaped(out, v->voucher_type);
    out += "\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">\n";
    write_voucher_fields(out, *v, fields);
    write_ledger_lines(out, *v, fields);
    out += "    </VOUCHER>\n";
  }
}

std::string collection_reply(const GatewayRequest& request, const ExportScope& scope) {
  if (!request.collection) return error_reply("Could not find Collection '" + request.id + "'");
  std::string type = no_spaces_lower(trim(request.collection.child("TYPE").text().get()));
  std::vector<std::string> fields = requested_fields(request.collection);
  std::string out;
  open_reply(out, 1, true);
  out += "   <COLLECTION>\n";
  Company* c = scope.target;
  const bool empty_primary = scope.empty_primary_parent;
  if (type == "company") write_companies(out, scope, fields);
  else if (c && type == "ledger") write_masters(out, "LEDGER", c->ledgers, fields, empty_primary);
  else if (c && type == "group") write_masters(out, "GROUP", c->groups, fields, empty_primary);
  else if (c && type == "vouchertype") write_masters(out, "VOUCHERTYPE", c->voucher_types, fields, empty_primary);
  else if (c && type == "voucher") write_day_book(out, *c, fields);
  out += "   </COLLECTION>\n";
  close_reply(out);
  return out;
}

std::string function_reply(const GatewayRequest& request, const ExportScope& scope) {
  if (lower(request.id) != "$$currentcompany") return error_reply("Function '" + request.id + "' does not exist!");
  std::string out;
  open_reply(out, 1, true);
  write_leaf(out, 3, "RESULT", scope.target ? scope.target->name : "", "String");
  close_reply(out);
  return out;
}

std::string register_reply(const GatewayRequest& request, const ExportScope& scope) {
  if (lower(request.id) != "voucher register") return error_reply("Could not find Report '" + request.id + "'!");
  std::string out;
  open_reply(out, 1, true);
  if (Company* c = scope.target) {
    std::string from = request.variable("SVFROMDATE");
    std::string to = request.variable("SVTODATE");
    if (!is_tally_date(from)) from = c->period_from;
    if (!is_tally_date(to)) to = c->period_to;
    std::vector<Voucher*> list = vouchers_between(*c, from, to);
    out.reserve(out.size() + list.size() * 4096);
    for (Voucher* v : list) {
      if (v->register_text.empty()) v->write_register_text();
      out += "   <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n";
      out += v->register_text;
      out += "   </TALLYMESSAGE>\n";
    }
  }
  close_reply(out);
  return out;
}

}  // namespace

std::string export_reply(const GatewayRequest& request, const ExportScope& scope) {
  switch (request.kind) {
    case RequestKind::function: return function_reply(request, scope);
    case RequestKind::collection: return collection_reply(request, scope);
    case RequestKind::report: return register_reply(request, scope);
    default: return unknown_request_reply();
  }
}

}  // namespace ov::sim
