#include "imports.h"

#include <vector>

#include "reply_frame.h"
#include "tally_text.h"
#include "xml_writer.h"

namespace ov::sim {

namespace {

struct Counts {
  int created = 0;
  int altered = 0;
  int deleted = 0;
  int combined = 0;
  int ignored = 0;
  int errors = 0;
  int cancelled = 0;
  int exceptions = 0;
  long long last_voucher_id = 0;
  long long last_master_id = 0;
  std::vector<std::string> line_errors;
};

// How each kind of master is named in messages and where its parent is looked up.
struct MasterKind {
  const char* label;
  std::vector<Master> Company::*list;
  std::vector<Master> Company::*parents;
  bool parent_required;
};
constexpr MasterKind kLedger{"Ledger", &Company::ledgers, &Company::groups, false};
constexpr MasterKind kGroup{"Group", &Company::groups, &Company::groups, false};
constexpr MasterKind kVoucherType{"Voucher Type", &Company::voucher_types, &Company::voucher_types, true};

std::string in_quotes(const std::string& text) { return "'" + text + "'"; }

std::string text_of(pugi::xml_node parent, const char* tag) { return trim(parent.child(tag).text().get()); }

std::string listed_name(pugi::xml_node object) {
  std::string name = text_of(object.child("NAME.LIST"), "NAME");
  if (name.empty()) name = text_of(object.child("LANGUAGENAME.LIST").child("NAME.LIST"), "NAME");
  if (name.empty()) name = text_of(object, "NAME");
  return name;
}

std::string action_of(pugi::xml_node object) { return lower(trim(object.attribute("ACTION").value())); }

Master* find(Company& c, std::vector<Master> Company::*list, const std::string& name) {
  std::string wanted = lower(trim(name));
  for (Master& m : c.*list) {
    if (lower(m.name) == wanted) return &m;
  }
  return nullptr;
}

void store_fields(Master& m, pugi::xml_node object) {
  for (pugi::xml_node child : object.children()) {
    std::string_view tag = child.name();
    if (tag == "NAME" || tag == "PARENT" || tag.ends_with(".LIST") || child.type() != pugi::node_element) continue;
    pugi::xml_node first = child.first_child();
    if (!first || (first.type() == pugi::node_pcdata && !first.next_sibling())) m.fields[child.name()] = child.text().get();
  }
}

bool is_ledger_line(pugi::xml_node node) {
  std::string_view n = node.name();
  return n == "ALLLEDGERENTRIES.LIST" || n == "LEDGERENTRIES.LIST";
}

bool all_amounts_readable(pugi::xml_node voucher) {
  for (pugi::xpath_node a : voucher.select_nodes(".//AMOUNT")) {
    if (!parse_paise(a.node().text().get())) return false;
  }
  return true;
}

std::string totals_mismatch(long long debit, long long credit) {
  long long diff = debit - credit;
  return "Voucher totals do not match! Dr: " + format_grouped(debit) + " Dr Cr: " + format_grouped(credit) +
         " Cr Diff: " + format_grouped(diff < 0 ? -diff : diff) + (diff < 0 ? " Cr" : " Dr");
}

class Importer {
 public:
  Importer(Company& company, const ImportOptions& options) : c_(company), options_(options) {}

  void object(pugi::xml_node node) {
    std::string_view tag = node.name();
    if (tag == "LEDGER") master(node, kLedger);
    else if (tag == "GROUP") master(node, kGroup);
    else if (tag == "VOUCHERTYPE") master(node, kVoucherType);
    else if (tag == "VOUCHER") voucher(node);
    else if (node.type() == pugi::node_element) ++counts_.ignored;
  }

  bool dropped() const { return dropped_; }
  void finish() {
    if (options_.crash_after) dropped_ = true;
  }
  Counts& counts() { return counts_; }

 private:
  Company& c_;
  const ImportOptions& options_;
  Counts counts_;
  int stored_ = 0;  // vouchers stored by this request
  bool dropped_ = false;

  void fail(std::string message) {
    ++counts_.errors;
    counts_.line_errors.push_back(std::move(message));
  }

  // "" when the parent is acceptable for this kind of master.
  std::string parent_problem(const MasterKind& kind, pugi::xml_node object, std::string& parent) {
    parent = text_of(object, "PARENT");
    if (parent.empty() && !kind.parent_required) return "";
    Master* found = find(c_, kind.parents, parent);
    if (!found) return std::string(kind.parents == &Company::groups ? "Group " : "Voucher Type ") + in_quotes(parent) +
                       " does not exist!";
    parent = found->name;
    return "";
  }

  void master(pugi::xml_node object, const MasterKind& kind) {
    std::string action = action_of(object);
    std::string named = trim(object.attribute("NAME").value());
    if (named.empty()) named = listed_name(object);
    Master* existing = find(c_, kind.list, named);
    if (action == "alter" || (action.empty() && existing)) return alter_master(object, kind, named, existing);
    if (action == "create" || action.empty()) return create_master(object, kind, named, existing);
    if (action == "delete" && kind.list == &Company::ledgers) return delete_ledger(named, existing);
    ++counts_.ignored;
  }

  // TallyPrime deletes a ledger only when no voucher uses it; its own ledgers never.
  void delete_ledger(const std::string& name, Master* ledger) {
    if (!ledger) return fail("Ledger " + in_quotes(name) + " does not exist!");
    if (ledger->predefined) return fail("Ledger " + in_quotes(ledger->name) + " is predefined and cannot be deleted!");
    if (const int using_it = c_.vouchers_using(*ledger); using_it > 0)
      return fail("Ledger " + in_quotes(ledger->name) + " cannot be deleted: " + std::to_string(using_it) +
                  " voucher(s) use it!");
    counts_.last_master_id = ledger->master_id;
    c_.delete_master(c_.ledgers, *ledger);
    ++counts_.deleted;
  }

  void create_master(pugi::xml_node object, const MasterKind& kind, const std::string& name, Master* existing) {
    if (name.empty()) return fail(std::string(kind.label) + " name is empty!");
    if (existing) return fail(std::string(kind.label) + " " + in_quotes(existing->name) + " already exists!");
    std::string parent;
    if (std::string problem = parent_problem(kind, object, parent); !problem.empty()) return fail(problem);
    Master& m = c_.add_master(c_.*kind.list, name, parent);
    store_fields(m, object);
    ++counts_.created;
    counts_.last_master_id = m.master_id;
  }

  void alter_master(pugi::xml_node object, const MasterKind& kind, const std::string& name, Master* m) {
    if (!m) return fail(std::string(kind.label) + " " + in_quotes(name) + " does not exist!");
    std::string new_name = listed_name(object);
    if (new_name.empty()) new_name = m->name;
    Master* clash = find(c_, kind.list, new_name);
    if (clash && clash != m) return fail(std::string(kind.label) + " " + in_quotes(clash->name) + " already exists!");
    std::string parent = m->parent;
    if (object.child("PARENT")) {
      if (std::string problem = parent_problem(kind, object, parent); !problem.empty()) return fail(problem);
    }
    m->parent = parent;
    store_fields(*m, object);
    c_.touch(*m);
    if (m->name != new_name) c_.rename_master(c_.*kind.list, *m, new_name);
    ++counts_.altered;
    counts_.last_master_id = m->master_id;
  }

  // nullopt: the voucher is acceptable; "" : it cannot be read at all (an exception).
  std::optional<std::string> voucher_problem(pugi::xml_node v) {
    std::string date = text_of(v, "DATE");
    if (!is_tally_date(date) || !all_amounts_readable(v)) return std::string();
    std::string type = text_of(v, "VOUCHERTYPENAME");
    if (type.empty()) type = trim(v.attribute("VCHTYPE").value());
    if (!c_.find_voucher_type(type)) return "Voucher Type " + in_quotes(type) + " does not exist!";
    if (!c_.books_from.empty() && date < c_.books_from)
      return "Voucher date " + display_date(date) + " is before the books beginning date " + display_date(c_.books_from);
    std::string day = date.substr(6, 2);
    if (options_.educational && day != "01" && day != "02" && day != "31")
      return std::string("In Educational Mode, vouchers can be entered only on the 1st, 2nd and 31st of a month");
    std::string party = text_of(v, "PARTYLEDGERNAME");
    if (!party.empty() && !c_.find_ledger(party)) return "Ledger " + in_quotes(party) + " does not exist!";
    long long debit = 0;
    long long credit = 0;
    for (pugi::xml_node line : v.children()) {
      if (!is_ledger_line(line)) continue;
      std::string name = text_of(line, "LEDGERNAME");
      Master* ledger = c_.find_ledger(name);
      if (!ledger) return "Ledger " + in_quotes(name) + " does not exist!";
      for (pugi::xml_node alloc : line.children("BANKALLOCATIONS.LIST")) {
        if (alloc.first_child() && !c_.is_bank_ledger(*ledger))
          return in_quotes(ledger->name) + " is not a bank ledger: bank allocations are allowed only under Bank "
                                        "Accounts, Bank OD A/c and Bank OCC A/c";
      }
      long long paise = parse_paise(line.child("AMOUNT").text().get()).value_or(0);
      (paise < 0 ? debit : credit) += paise < 0 ? -paise : paise;
    }
    if (debit != credit) return totals_mismatch(debit, credit);
    return std::nullopt;
  }

  void voucher(pugi::xml_node v) {
    std::string action = action_of(v);
    std::string remote_id = trim(v.attribute("REMOTEID").value());
    if (action == "delete" || action == "cancel") return remove_voucher(action, remote_id);
    if (action != "create" && action != "alter" && !action.empty()) {
      ++counts_.ignored;
      return;
    }
    if (options_.crash_after && stored_ >= *options_.crash_after) {
      dropped_ = true;
      return;
    }
    if (auto problem = voucher_problem(v)) {
      if (problem->empty()) {
        ++counts_.exceptions;
      } else {
        fail(*problem);
      }
      return;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node copy = doc->append_copy(v);
    if (action == "alter" && options_.drop_bankers_date) {
      for (pugi::xpath_node d : copy.select_nodes(".//BANKALLOCATIONS.LIST/BANKERSDATE")) d.parent().remove_child(d.node());
    }
    // A Create whose remote id the importer already holds alters that voucher in place, as an
    // Alter does: TallyPrime answers it CREATED 0, ALTERED 1.
    Voucher* existing = !remote_id.empty() ? c_.indexed(remote_id) : nullptr;
    const bool asked_to_alter = action == "alter";
    if (existing && asked_to_alter && options_.alter_unchanged) {
      ++counts_.altered;
      counts_.last_voucher_id = existing->master_id;
      return;
    }
    if (existing && asked_to_alter && options_.keep_bankers_date) keep_stored_bankers_dates(*existing, copy);
    if (existing && !(asked_to_alter && options_.alter_makes_copy)) {
      c_.replace_voucher(*existing, std::move(doc));
      ++counts_.altered;
      counts_.last_voucher_id = existing->master_id;
    } else {
      // An alteration the importer cannot place (no such remote id) becomes a new voucher. Under the copying fault it still reports an
      // alteration, so only reading the books back shows the copy.
      Voucher& stored = c_.add_voucher(std::move(doc), remote_id, false);
      ++(existing ? counts_.altered : counts_.created);
      counts_.last_voucher_id = stored.master_id;
    }
    ++stored_;
  }

  // Bank lines of the alteration that carry no bankers' date take the one already stored.
  static void keep_stored_bankers_dates(const Voucher& stored, pugi::xml_node incoming) {
    for (pugi::xml_node line : incoming.children()) {
      if (!is_ledger_line(line)) continue;
      std::string ledger = lower(text_of(line, "LEDGERNAME"));
      pugi::xml_node alloc = line.child("BANKALLOCATIONS.LIST");
      if (!alloc || !text_of(alloc, "BANKERSDATE").empty()) continue;
      for (pugi::xml_node old : stored.element().children()) {
        if (!is_ledger_line(old) || lower(text_of(old, "LEDGERNAME")) != ledger) continue;
        std::string kept = text_of(old.child("BANKALLOCATIONS.LIST"), "BANKERSDATE");
        if (kept.empty()) break;
        if (!alloc.child("BANKERSDATE")) alloc.append_child("BANKERSDATE");
        alloc.child("BANKERSDATE").text() = kept.c_str();
        break;
      }
    }
  }

  void remove_voucher(const std::string& action, const std::string& remote_id) {
    Voucher* existing = remote_id.empty() ? nullptr : c_.indexed(remote_id);
    if (!existing) return fail("Voucher with Remote ID " + in_quotes(remote_id) + " does not exist!");
    if (action == "delete") {
      counts_.last_voucher_id = existing->master_id;
      c_.delete_voucher(*existing);
      ++counts_.deleted;
      return;
    }
    pugi::xml_node e = existing->element();
    if (!e.child("ISCANCELLED")) e.append_child("ISCANCELLED");
    e.child("ISCANCELLED").text() = "Yes";
    existing->register_text.clear();
    ++counts_.cancelled;
  }
};

std::string import_reply(const Counts& counts, bool bare) {
  if (bare) {
    return bare_import_reply({{{"CREATED", counts.created},
                               {"ALTERED", counts.altered},
                               {"DELETED", counts.deleted},
                               {"LASTVCHID", counts.last_voucher_id},
                               {"LASTMID", counts.last_master_id},
                               {"COMBINED", counts.combined},
                               {"IGNORED", counts.ignored},
                               {"ERRORS", counts.errors},
                               {"CANCELLED", counts.cancelled},
                               {"EXCEPTIONS", counts.exceptions}},
                              counts.line_errors});
  }
  std::string out;
  open_reply(out, 1, false);
  for (const std::string& e : counts.line_errors) write_leaf(out, 3, "LINEERROR", e);
  out += "   <IMPORTRESULT>\n";
  const std::pair<const char*, long long> rows[] = {
      {"CREATED", counts.created},       {"ALTERED", counts.altered},      {"DELETED", counts.deleted},
      {"LASTVCHID", counts.last_voucher_id}, {"LASTMID", counts.last_master_id}, {"COMBINED", counts.combined},
      {"IGNORED", counts.ignored},       {"ERRORS", counts.errors},        {"CANCELLED", counts.cancelled},
      {"EXCEPTIONS", counts.exceptions},
  };
  for (const auto& [tag, value] : rows) write_leaf(out, 4, tag, std::to_string(value));
  out += "   </IMPORTRESULT>\n";
  close_reply(out);
  return out;
}

std::vector<pugi::xml_node> objects_of(const GatewayRequest& request) {
  std::vector<pugi::xml_node> objects;
  for (pugi::xml_node message : request.request_data.children("TALLYMESSAGE")) {
    for (pugi::xml_node object : message.children()) {
      if (object.type() == pugi::node_element) objects.push_back(object);
    }
  }
  return objects;
}

}  // namespace

bool carries_vouchers(const GatewayRequest& request) {
  for (pugi::xml_node object : objects_of(request)) {
    if (std::string_view(object.name()) == "VOUCHER") return true;
  }
  return false;
}

ImportOutcome apply_import(const GatewayRequest& request, Company* target, const std::string& company_error,
                           const ImportOptions& options) {
  ImportOutcome outcome;
  outcome.had_vouchers = carries_vouchers(request);
  if (!company_error.empty() || !target) {
    Counts counts;
    counts.errors = 1;
    counts.line_errors.push_back(company_error.empty() ? "No Company is loaded!" : company_error);
    outcome.reply = import_reply(counts, options.bare_reply);
    return outcome;
  }
  Importer importer(*target, options);
  for (pugi::xml_node object : objects_of(request)) {
    importer.object(object);
    if (importer.dropped()) break;
  }
  if (outcome.had_vouchers) importer.finish();
  outcome.dropped = importer.dropped();
  if (!outcome.dropped) outcome.reply = import_reply(importer.counts(), options.bare_reply);
  return outcome;
}

}  // namespace ov::sim
