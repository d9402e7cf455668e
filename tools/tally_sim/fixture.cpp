#include "fixture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tally_text.h"
#include "voucher_json.h"

namespace ov::sim {

namespace {

std::string text_or(const Json& j, const char* key, const std::string& fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// The entries {"name", "renames"} of a company that renamed one of TallyPrime's predefined
// masters ("Payment" to "Bank Payment Voucher"): it keeps its reserved name, and its vouchers
// and the masters under it follow.
void rename_predefined(Company& company, std::vector<Master>& list, const Json& entries) {
  for (const Json& e : entries) {
    const std::string old_name = trim(text_or(e, "renames", ""));
    if (old_name.empty()) continue;
    auto m = std::find_if(list.begin(), list.end(),
                          [&](const Master& m) { return m.predefined && lower(m.name) == lower(old_name); });
    if (m == list.end()) throw std::runtime_error("fixture renames no predefined master: " + old_name);
    company.rename_master(list, *m, trim(text_or(e, "name", "")));
  }
}

void add_masters(Company& company, std::vector<Master>& list, const Json& entries) {
  for (const Json& e : entries) {
    std::string name = trim(text_or(e, "name", ""));
    if (name.empty()) throw std::runtime_error("fixture master without a name");
    if (!trim(text_or(e, "renames", "")).empty()) continue;  // after the vouchers
    bool exists = false;
    for (const Master& m : list) exists = exists || lower(m.name) == lower(name);
    if (exists) continue;
    Master& m = company.add_master(list, name, text_or(e, "parent", ""));
    if (auto it = e.find("fields"); it != e.end() && it->is_object()) m.fields = *it;
  }
}

std::unique_ptr<Company> company_from_fixture(const Json& c) {
  std::string name = trim(text_or(c, "name", ""));
  if (name.empty()) throw std::runtime_error("fixture company without a name");
  auto company = Company::create(name);
  company->books_from = text_or(c, "booksFrom", "20240401");
  company->starting_from = text_or(c, "startingFrom", company->books_from);
  Json period = c.value("period", Json::object());
  company->period_from = text_or(period, "from", company->starting_from);
  company->period_to = text_or(period, "to", year_end(company->period_from));
  company->loaded = c.value("loaded", true);
  add_masters(*company, company->groups, c.value("groups", Json::array()));
  add_masters(*company, company->ledgers, c.value("ledgers", Json::array()));
  add_masters(*company, company->voucher_types, c.value("voucherTypes", Json::array()));
  for (const Json& v : c.value("vouchers", Json::array())) {
    std::string remote_id = text_or(v, "remoteId", "");
    bool native = v.value("native", remote_id.empty());
    company->add_voucher(voucher_from_fixture(v), remote_id, native);
  }
  rename_predefined(*company, company->groups, c.value("groups", Json::array()));
  rename_predefined(*company, company->ledgers, c.value("ledgers", Json::array()));
  rename_predefined(*company, company->voucher_types, c.value("voucherTypes", Json::array()));
  return company;
}

Json master_to_json(const Master& m) {
  return Json{{"name", m.name},          {"parent", m.parent},       {"predefined", m.predefined},
              {"reservedName", m.reserved_name},
              {"guid", m.guid},          {"masterId", m.master_id}, {"alterId", m.alter_id},
              {"fields", m.fields}};
}

Json masters_to_json(const std::vector<Master>& list) {
  Json out = Json::array();
  for (const Master& m : list) out.push_back(master_to_json(m));
  return out;
}

}  // namespace

Books books_from_fixture(const Json& fixture) {
  if (!fixture.is_object()) throw std::runtime_error("a fixture is a JSON object");
  Books books;
  for (const Json& c : fixture.value("companies", Json::array())) books.companies.push_back(company_from_fixture(c));
  books.educational = fixture.value("educational", false);
  std::string fallback = books.companies.empty() ? "" : books.companies.front()->name;
  books.current = text_or(fixture, "current", fallback);
  if (!books.current.empty()) {
    bool found = false;
    for (const auto& c : books.companies) found = found || (c->name == books.current && c->loaded);
    if (!found) throw std::runtime_error("fixture's current company is not a loaded company: " + books.current);
  }
  return books;
}

std::string year_end(const std::string& from) {
  if (!is_tally_date(from)) return from;
  int year = std::stoi(from.substr(0, 4)) + 1;
  int month = std::stoi(from.substr(4, 2));
  int day = std::stoi(from.substr(6, 2)) - 1;
  if (day == 0) {
    if (--month == 0) {
      month = 12;
      --year;
    }
    day = 31;
    char buf[40];
    while (true) {
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
      if (is_tally_date(buf)) return buf;
      --day;
    }
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return is_tally_date(buf) ? std::string(buf) : from;
}

Json company_to_json(const Company& company) {
  Json vouchers = Json::array();
  for (const auto& v : company.vouchers) vouchers.push_back(voucher_to_json(*v));
  return Json{{"name", company.name},
              {"guid", company.guid},
              {"loaded", company.loaded},
              {"booksFrom", company.books_from},
              {"startingFrom", company.starting_from},
              {"period", Json{{"from", company.period_from}, {"to", company.period_to}}},
              {"groups", masters_to_json(company.groups)},
              {"ledgers", masters_to_json(company.ledgers)},
              {"voucherTypes", masters_to_json(company.voucher_types)},
              {"vouchers", std::move(vouchers)}};
}

}  // namespace ov::sim
