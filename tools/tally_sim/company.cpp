#include "company.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "predefined.h"
#include "tally_text.h"
#include "xml_writer.h"

namespace ov::sim {

namespace {

Master* find_in(std::vector<Master>& list, const std::string& name) {
  std::string wanted = lower(trim(name));
  for (Master& m : list) {
    if (lower(m.name) == wanted) return &m;
  }
  return nullptr;
}

std::string hex8(unsigned long long value) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%08llx", value & 0xffffffffULL);
  return buf;
}

// A stable company GUID in TallyPrime's shape, derived from the name so fixtures reproduce.
std::string company_guid(const std::string& name) {
  unsigned long long h = std::hash<std::string>{}(name);
  unsigned long long g = std::hash<std::string>{}(name + "#");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%08llx-%04llx-%04llx-%04llx-%012llx", h >> 32, (h >> 16) & 0xffff, h & 0xffff,
                g >> 48, g & 0xffffffffffffULL);
  return buf;
}

std::string text_of(pugi::xml_node parent, const char* tag) { return trim(parent.child(tag).text().get()); }

void remove_children(pugi::xml_node element, const char* tag) {
  while (pugi::xml_node c = element.child(tag)) element.remove_child(c);
}

bool is_ledger_line(pugi::xml_node node) {
  std::string_view name = node.name();
  return name == "ALLLEDGERENTRIES.LIST" || name == "LEDGERENTRIES.LIST";
}

// Values TallyPrime gives every voucher it stores where it was sent none: reserved values,
// named with a leading U+0004 (exported as "&#4; Not Applicable").
struct ReservedDefault {
  const char* tag;
  const char* value;
};
constexpr ReservedDefault kVoucherDefaults[] = {{"VCHGSTCLASS", "\x04 Not Applicable"}};
constexpr ReservedDefault kLineDefaults[] = {{"GSTCLASS", "\x04 Not Applicable"}, {"STATNATURENAME", "\x04 Any"}};

template <size_t N>
void fill_reserved(pugi::xml_node element, const ReservedDefault (&defaults)[N]) {
  for (const ReservedDefault& d : defaults) {
    pugi::xml_node field = element.child(d.tag);
    if (!field) field = element.append_child(d.tag);
    if (!field.first_child()) field.text() = d.value;
  }
}

// Re-writes the VOUCHER attributes in the order TallyPrime exports them, keeping any others.
void set_voucher_attributes(pugi::xml_node v, const Voucher& voucher, const std::string& vchkey) {
  std::string objview = v.attribute("OBJVIEW").value();
  if (objview.empty()) objview = "Accounting Voucher View";
  std::vector<std::pair<std::string, std::string>> others;
  for (pugi::xml_attribute a : v.attributes()) {
    std::string_view n = a.name();
    if (n != "REMOTEID" && n != "VCHKEY" && n != "VCHTYPE" && n != "ACTION" && n != "OBJVIEW") {
      others.emplace_back(a.name(), a.value());
    }
  }
  while (pugi::xml_attribute a = v.first_attribute()) v.remove_attribute(a);
  v.append_attribute("REMOTEID") = voucher.remote_id.c_str();
  v.append_attribute("VCHKEY") = vchkey.c_str();
  v.append_attribute("VCHTYPE") = voucher.voucher_type.c_str();
  v.append_attribute("ACTION") = "Create";
  v.append_attribute("OBJVIEW") = objview.c_str();
  for (auto& [n, value] : others) v.append_attribute(n.c_str()) = value.c_str();
}

}  // namespace

std::unique_ptr<Company> Company::create(const std::string& name) {
  auto company = std::make_unique<Company>();
  company->name = name;
  company->guid = company_guid(name);
  for (const PredefinedMaster& g : predefined_groups()) company->add_master(company->groups, g.name, g.parent, true);
  for (const PredefinedMaster& t : predefined_voucher_types())
    company->add_master(company->voucher_types, t.name, t.parent, true);
  for (const PredefinedMaster& l : predefined_ledgers()) company->add_master(company->ledgers, l.name, l.parent, true);
  return company;
}

Master* Company::find_group(const std::string& name) { return find_in(groups, name); }
Master* Company::find_ledger(const std::string& name) { return find_in(ledgers, name); }
Master* Company::find_voucher_type(const std::string& name) { return find_in(voucher_types, name); }

bool Company::is_bank_ledger(const Master& ledger) const {
  std::set<std::string> seen;
  std::string group = lower(ledger.parent);
  while (!group.empty() && seen.insert(group).second) {
    for (const char* bank : bank_groups()) {
      if (group == lower(bank)) return true;
    }
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Master& g) { return lower(g.name) == group; });
    if (it == groups.end()) return false;
    group = lower(it->parent);
  }
  return false;
}

std::string Company::object_guid(long long master_id) const { return guid + "-" + hex8(master_id); }

Master& Company::add_master(std::vector<Master>& list, std::string master_name, std::string parent, bool predefined) {
  Master m;
  m.name = std::move(master_name);
  m.parent = std::move(parent);
  m.predefined = predefined;
  if (predefined) m.reserved_name = m.name;
  m.master_id = next_master_id_++;
  m.alter_id = next_alter_id_++;
  m.guid = object_guid(m.master_id);
  list.push_back(std::move(m));
  return list.back();
}

void Company::touch(Master& master) { master.alter_id = next_alter_id_++; }

void Company::stamp(Voucher& voucher) {
  pugi::xml_node v = voucher.element();
  voucher.voucher_type = text_of(v, "VOUCHERTYPENAME");
  if (voucher.voucher_type.empty()) voucher.voucher_type = trim(v.attribute("VCHTYPE").value());
  voucher.date = text_of(v, "DATE");

  for (const char* tag : {"GUID", "MASTERID", "ALTERID", "VOUCHERKEY"}) remove_children(v, tag);
  pugi::xml_node date = v.child("DATE");
  pugi::xml_node guid_node = date ? v.insert_child_after("GUID", date) : v.prepend_child("GUID");
  guid_node.text() = voucher.guid.c_str();

  pugi::xml_node number = v.child("VOUCHERNUMBER");
  if (!number || trim(number.text().get()).empty()) {
    long long& last = voucher_numbers_[lower(voucher.voucher_type)];
    if (!number) {
      pugi::xml_node type = v.child("VOUCHERTYPENAME");
      number = type ? v.insert_child_after("VOUCHERNUMBER", type) : v.insert_child_after("VOUCHERNUMBER", guid_node);
    }
    number.text() = std::to_string(++last).c_str();
  }

  // TallyPrime writes these ids with a leading blank.
  pugi::xml_node first_line;
  for (pugi::xml_node c : v.children()) {
    if (!is_ledger_line(c)) continue;
    if (!first_line) first_line = c;
    fill_reserved(c, kLineDefaults);
  }
  auto place = [&](const char* tag) {
    return first_line ? v.insert_child_before(tag, first_line) : v.append_child(tag);
  };
  for (const ReservedDefault& d : kVoucherDefaults)
    if (!v.child(d.tag)) place(d.tag);
  fill_reserved(v, kVoucherDefaults);
  place("ALTERID").text() = (" " + std::to_string(voucher.alter_id)).c_str();
  place("MASTERID").text() = (" " + std::to_string(voucher.master_id)).c_str();
  place("VOUCHERKEY").text() = std::to_string(190000000000LL + voucher.master_id).c_str();

  set_voucher_attributes(v, voucher, guid + "-" + hex8(static_cast<unsigned long long>(std::atoll(voucher.date.c_str()))) +
                                         ":" + hex8(voucher.master_id));
  // Kept ready as the register writes it, so that reading the register costs only a copy.
  voucher.write_register_text();
}

void Voucher::write_register_text() {
  register_text.clear();
  write_element(register_text, node, kRegisterDepth);
  register_text.shrink_to_fit();  // kept for the voucher's life: no room to grow
}

Voucher& Company::add_voucher(std::unique_ptr<pugi::xml_document> doc, const std::string& remote_id, bool native) {
  auto voucher = std::make_unique<Voucher>();
  voucher->node = store_.append_copy(doc->first_child());
  voucher->master_id = next_master_id_++;
  voucher->alter_id = next_alter_id_++;
  voucher->guid = object_guid(voucher->master_id);
  voucher->native = native || remote_id.empty();
  voucher->remote_id = voucher->native ? voucher->guid : remote_id;
  stamp(*voucher);
  Voucher& stored = *voucher;
  vouchers.push_back(std::move(voucher));
  remote_index_[stored.remote_id] = &stored;
  return stored;
}

void Company::replace_voucher(Voucher& voucher, std::unique_ptr<pugi::xml_document> doc) {
  std::string old_number = text_of(voucher.element(), "VOUCHERNUMBER");
  pugi::xml_node fresh = store_.append_copy(doc->first_child());
  store_.remove_child(voucher.node);
  voucher.node = fresh;
  pugi::xml_node v = voucher.element();
  if (text_of(v, "VOUCHERNUMBER").empty() && !old_number.empty()) {
    remove_children(v, "VOUCHERNUMBER");
    pugi::xml_node type = v.child("VOUCHERTYPENAME");
    pugi::xml_node number = type ? v.insert_child_after("VOUCHERNUMBER", type) : v.prepend_child("VOUCHERNUMBER");
    number.text() = old_number.c_str();
  }
  voucher.alter_id = next_alter_id_++;
  stamp(voucher);
}

void Company::delete_voucher(Voucher& voucher) {
  const std::string remote_id = voucher.remote_id;
  auto it = remote_index_.find(remote_id);
  const bool was_indexed = it != remote_index_.end() && it->second == &voucher;
  if (was_indexed) remote_index_.erase(it);
  auto pos = std::find_if(vouchers.begin(), vouchers.end(), [&](const auto& p) { return p.get() == &voucher; });
  if (pos != vouchers.end()) {
    store_.remove_child(voucher.node);
    vouchers.erase(pos);
  }
  // The importer then knows the id by the newest copy that is left, so a second deletion by
  // the same id removes the next copy.
  if (!was_indexed) return;
  for (auto rit = vouchers.rbegin(); rit != vouchers.rend(); ++rit) {
    if ((*rit)->remote_id == remote_id) {
      remote_index_[remote_id] = rit->get();
      break;
    }
  }
}

Voucher* Company::indexed(const std::string& remote_id) {
  auto it = remote_index_.find(remote_id);
  return it == remote_index_.end() ? nullptr : it->second;
}

void Company::rename_master(std::vector<Master>& list, Master& master, const std::string& new_name) {
  const std::string old_lower = lower(master.name);
  master.name = new_name;
  auto rename = [&](pugi::xml_node node) {
    if (!node || lower(trim(node.text().get())) != old_lower) return false;
    node.text() = new_name.c_str();
    return true;
  };
  auto follow_parent = [&](std::vector<Master>& children) {
    for (Master& m : children)
      if (lower(m.parent) == old_lower) m.parent = new_name;
  };
  if (&list == &groups) {
    follow_parent(groups);
    follow_parent(ledgers);
  }
  if (&list == &voucher_types) follow_parent(voucher_types);  // a predefined type is its own parent
  for (auto& voucher : vouchers) {
    pugi::xml_node v = voucher->element();
    bool changed = false;
    if (&list == &ledgers) {
      changed = rename(v.child("PARTYLEDGERNAME"));
      for (pugi::xml_node line : v.children()) {
        if (is_ledger_line(line)) changed = rename(line.child("LEDGERNAME")) || changed;
      }
    }
    if (&list == &voucher_types && lower(voucher->voucher_type) == old_lower) {
      rename(v.child("VOUCHERTYPENAME"));
      v.attribute("VCHTYPE").set_value(new_name.c_str());
      voucher->voucher_type = new_name;
      changed = true;
    }
    if (changed) voucher->register_text.clear();
  }
}

int Company::vouchers_using(const Master& ledger) const {
  const std::string wanted = lower(ledger.name);
  auto names_it = [&](pugi::xml_node node) { return node && lower(trim(node.text().get())) == wanted; };
  int count = 0;
  for (const auto& voucher : vouchers) {
    pugi::xml_node v = voucher->element();
    bool uses = names_it(v.child("PARTYLEDGERNAME"));
    for (pugi::xml_node line : v.children())
      uses = uses || (is_ledger_line(line) && names_it(line.child("LEDGERNAME")));
    if (uses) ++count;
  }
  return count;
}

void Company::delete_master(std::vector<Master>& list, const Master& master) {
  std::erase_if(list, [&](const Master& m) { return &m == &master; });
}

}  // namespace ov::sim
