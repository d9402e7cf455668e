#include "tally_sim.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <algorithm>

#include "control_api.h"
#include "exports.h"
#include "fault_board.h"
#include "fixture.h"
#include "gateway_server.h"
#include "hand_edit.h"
#include "imports.h"
#include "ov/build_config.h"
#include "reply_frame.h"
#include "reply_faults.h"
#include "tally_text.h"

namespace ov::sim {

struct TallySimulator::Impl {
  mutable std::mutex mu;  // guards everything below but the fault board and the servers
  Json fixture = Json::object();  // the last fixture loaded, for reset
  Books books;
  std::vector<LoggedRequest> log;
  GatewayRequest pending;  // the request being served, read when it arrived

  FaultBoard faults;
  std::unique_ptr<GatewayServer> gateway;
  std::unique_ptr<ControlServer> control;

  Company* find_company(const std::string& name, bool loaded_only) {
    std::string wanted = lower(trim(name));
    for (auto& c : books.companies) {
      if (lower(c->name) == wanted && (c->loaded || !loaded_only)) return c.get();
    }
    return nullptr;
  }

  Company& company_or_throw(const std::string& name) {
    Company* c = find_company(name, false);
    if (!c) throw std::out_of_range("no company named '" + name + "'");
    return *c;
  }

  // Every SVCURRENTCOMPANY is applied in document order, so the last one names the company;
  // one naming a company that is not loaded refuses the whole request.
  std::pair<Company*, std::string> resolve_target(const GatewayRequest& request) {
    Company* chosen = books.current.empty() ? nullptr : find_company(books.current, true);
    for (const std::string& name : request.companies) {
      if (name.empty()) {
        if (!chosen) return {nullptr, "Could not set 'SVCurrentCompany' to ''"};
        continue;
      }
      Company* c = find_company(name, true);
      if (!c) return {nullptr, "Could not set 'SVCurrentCompany' to '" + name + "'"};
      chosen = c;
    }
    return {chosen, ""};
  }

  void received(const RawRequest& raw) {
    std::lock_guard lock(mu);
    pending = read_request(raw.body);
    LoggedRequest entry;
    entry.kind = raw.method == "POST" ? pending.kind : RequestKind::other;
    entry.id = pending.id;
    entry.method = raw.method;
    entry.body = raw.body;
    entry.time = std::chrono::system_clock::now();
    log.push_back(std::move(entry));
  }

  RawReply handle(const RawRequest& raw) {
    if (connection_cut()) {
      RawReply reply;
      reply.drop = true;
      return reply;
    }
    if (auto scripted = faults.take(FaultKind::scripted_reply)) {
      RawReply reply;
      reply.status = scripted->status;
      reply.body = scripted->body;
      return reply;
    }
    const std::optional<Fault> refusal = matching(FaultKind::refuse, raw.body);
    RawReply reply;
    int register_days = 0;
    {
      std::lock_guard lock(mu);
      if (refusal && !(refusal->carry_out && pending.kind == RequestKind::import)) {
        reply.body = refusal_reply(refusal->shape, refused_company(), refusal->body);
        return reply;
      }
      reply = answer(raw);
      if (refusal) {
        reply.body = refusal_reply(refusal->shape, refused_company(), refusal->body);
        return reply;
      }
      if (pending.kind == RequestKind::report) {
        register_days = days_in(pending.variable("SVFROMDATE"), pending.variable("SVTODATE"));
        apply_edits_after_read();
      }
    }
    if (reply.drop) return reply;
    if (register_days > 0) wait_like_a_slow_register(register_days);
    apply_reply_faults(reply, faults);
    if (auto spoil = matching(FaultKind::spoil_reply, raw.body)) spoil_reply(reply, spoil->shape);
    return reply;
  }

  // The fault of `kind` when it is active and its match is in `body`.
  std::optional<Fault> matching(FaultKind kind, const std::string& body) const {
    std::optional<Fault> fault = faults.get(kind);
    if (fault && !fault->match.empty() && body.find(fault->match) == std::string::npos) return std::nullopt;
    return fault;
  }

  // The company a refusal names: the request's last SVCURRENTCOMPANY, else the one in front.
  std::string refused_company() const {
    for (auto it = pending.companies.rbegin(); it != pending.companies.rend(); ++it)
      if (!it->empty()) return *it;
    return books.current;
  }

  // The cut_after fault: true once its requests are used up.
  bool connection_cut() {
    std::optional<Fault> cut = faults.get(FaultKind::cut_after);
    if (!cut) return false;
    if (cut->requests <= 0) return true;
    --cut->requests;
    faults.set(*cut);
    return false;
  }

  // TallyPrime takes about 1.7 s for a day of the register and 13 to 14 s for a year.
  void wait_like_a_slow_register(int days) {
    std::optional<Fault> slow = faults.get(FaultKind::slow_register);
    if (!slow) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(slow->delay_ms + static_cast<long long>(slow->per_day_ms) * days));
  }

  // Days of a register range, both ends counted; a rough calendar is enough for a cost.
  static int days_in(const std::string& from, const std::string& to) {
    if (!is_tally_date(from) || !is_tally_date(to)) return 1;
    auto day = [](const std::string& d) {
      return std::stoi(d.substr(0, 4)) * 372 + (std::stoi(d.substr(4, 2)) - 1) * 31 + std::stoi(d.substr(6, 2));
    };
    return std::max(1, day(to) - day(from) + 1);
  }

  struct HandEdit {
    std::string company;
    std::string remote_id;
    Json changes;
  };
  std::vector<HandEdit> edits_after_read;  // applied once, right after the next register reply

  void edit_now(const HandEdit& e) {
    Company& c = company_or_throw(e.company);
    Voucher* v = c.indexed(e.remote_id);
    if (!v) throw std::out_of_range("no voucher with remote id '" + e.remote_id + "'");
    edit_by_hand(c, *v, e.changes);
  }

  void apply_edits_after_read() {
    std::vector<HandEdit> due = std::move(edits_after_read);
    edits_after_read.clear();
    for (const HandEdit& e : due) {
      try {
        edit_now(e);
      } catch (const std::exception&) {
        // The voucher went meanwhile: a user cannot edit it either.
      }
    }
  }

  RawReply answer(const RawRequest& raw) {
    RawReply reply;
    if (raw.method != "POST") {
      reply.body = server_running_reply();
      return reply;
    }
    const GatewayRequest& request = pending;
    if (request.kind == RequestKind::other) {
      reply.body = unknown_request_reply();
      return reply;
    }
    auto [target, error] = resolve_target(request);
    if (!log.empty() && target) log.back().company = target->name;
    if (request.kind == RequestKind::import) return import(request, target, error);
    if (!error.empty()) {
      reply.body = error_reply(error);
      return reply;
    }
    ExportScope scope;
    for (auto& c : books.companies) {
      if (c->loaded) scope.loaded.push_back(c.get());
    }
    scope.target = target;
    scope.empty_primary_parent = faults.active(FaultKind::empty_primary_parent);
    reply.body = export_reply(request, scope);
    return reply;
  }

  RawReply import(const GatewayRequest& request, Company* target, const std::string& error) {
    ImportOptions options;
    options.educational = books.educational;
    options.bare_reply = faults.active(FaultKind::bare_import_reply);
    options.drop_bankers_date = faults.active(FaultKind::drop_bankers_date);
    options.alter_unchanged = faults.active(FaultKind::alter_unchanged);
    options.alter_makes_copy = faults.active(FaultKind::alter_makes_copy);
    options.keep_bankers_date = faults.active(FaultKind::keep_bankers_date);
    if (target && error.empty() && carries_vouchers(request)) {
      if (auto crash = faults.take(FaultKind::crash_mid_batch)) options.crash_after = crash->keep_vouchers;
    }
    ImportOutcome outcome = apply_import(request, target, error, options);
    RawReply reply;
    reply.drop = outcome.dropped;
    reply.body = std::move(outcome.reply);
    return reply;
  }

  void load(const Json& fixture_json) {
    Books fresh = books_from_fixture(fixture_json);
    std::lock_guard lock(mu);
    books = std::move(fresh);
    fixture = fixture_json;
  }
};

TallySimulator::TallySimulator() : impl_(std::make_unique<Impl>()) {}

TallySimulator::~TallySimulator() { stop(); }

void TallySimulator::start(int gateway_port, int control_port) {
  Impl& d = *impl_;
  d.gateway = std::make_unique<GatewayServer>(
      d.faults, [&d](const RawRequest& r) { d.received(r); }, [&d](const RawRequest& r) { return d.handle(r); });
  d.gateway->start(gateway_port);
  if (control_port >= 0) {
    d.control = std::make_unique<ControlServer>(*this);
    try {
      d.control->start(control_port);
    } catch (...) {
      d.gateway->stop();
      d.control.reset();
      throw;
    }
  }
}

void TallySimulator::stop() {
  if (impl_->control) impl_->control->stop();
  if (impl_->gateway) impl_->gateway->stop();
}

int TallySimulator::port() const { return impl_->gateway ? impl_->gateway->port() : 0; }
int TallySimulator::control_port() const { return impl_->control ? impl_->control->port() : 0; }
std::string TallySimulator::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::string TallySimulator::control_base_url() const {
  return "http://127.0.0.1:" + std::to_string(control_port());
}

void TallySimulator::load_fixture_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read fixture " + path);
  std::stringstream text;
  text << in.rdbuf();
  Json fixture = Json::parse(text.str(), nullptr, false);
  if (fixture.is_discarded()) throw std::runtime_error("fixture is not JSON: " + path);
  load_fixture(fixture);
}

void TallySimulator::load_fixture(const Json& fixture) { impl_->load(fixture); }

Json one_company_fixture(const std::string& name, Json ledgers, Json vouchers, const std::string& books_from) {
  return {{"current", name},
          {"companies",
           {{{"name", name},
             {"booksFrom", books_from},
             {"startingFrom", books_from},
             {"period", {{"from", "20240401"}, {"to", "20250331"}}},
             {"ledgers", std::move(ledgers)},
             {"vouchers", std::move(vouchers)}}}}};
}

std::string TallySimulator::fixture_path(const std::string& name) {
  return std::string(ov::build::SOURCE_DIR) + "/tools/tally_sim/fixtures/" + name + ".json";
}

void TallySimulator::set_current_company(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  if (trim(name).empty()) {
    impl_->books.current.clear();
    return;
  }
  Company* c = impl_->find_company(name, true);
  if (!c) throw std::out_of_range("no loaded company named '" + name + "'");
  impl_->books.current = c->name;
}

std::string TallySimulator::current_company() const {
  std::lock_guard lock(impl_->mu);
  return impl_->books.current;
}

void TallySimulator::set_company_loaded(const std::string& name, bool loaded) {
  std::lock_guard lock(impl_->mu);
  Company& c = impl_->company_or_throw(name);
  c.loaded = loaded;
  Books& books = impl_->books;
  if (!loaded && lower(books.current) == lower(c.name)) {
    books.current.clear();
    for (auto& other : books.companies) {
      if (other->loaded) {
        books.current = other->name;
        break;
      }
    }
  }
  if (loaded && books.current.empty()) books.current = c.name;
}

void TallySimulator::set_period(const std::string& company, const std::string& from, const std::string& to) {
  if (!is_tally_date(from) || !is_tally_date(to) || to < from)
    throw std::invalid_argument("a period runs between two YYYYMMDD dates");
  std::lock_guard lock(impl_->mu);
  Company& c = impl_->company_or_throw(company);
  c.period_from = from;
  c.period_to = to;
}

void TallySimulator::set_educational_mode(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->books.educational = on;
}

void TallySimulator::set_fault(const Fault& fault) {
  impl_->faults.set(fault);
  if (impl_->gateway) impl_->gateway->faults_changed();
}

void TallySimulator::clear_fault(FaultKind kind) {
  impl_->faults.clear(kind);
  if (impl_->gateway) impl_->gateway->faults_changed();
}

void TallySimulator::clear_faults() {
  impl_->faults.clear_all();
  if (impl_->gateway) impl_->gateway->faults_changed();
}

std::vector<Fault> TallySimulator::faults() const { return impl_->faults.list(); }

Json TallySimulator::status() const {
  Json companies = Json::array();
  Json out;
  {
    std::lock_guard lock(impl_->mu);
    for (const auto& c : impl_->books.companies) {
      companies.push_back(Json{{"name", c->name},
                               {"loaded", c->loaded},
                               {"booksFrom", c->books_from},
                               {"period", Json{{"from", c->period_from}, {"to", c->period_to}}},
                               {"vouchers", c->vouchers.size()}});
    }
    out = Json{{"gatewayPort", port()},
               {"controlPort", control_port()},
               {"current", impl_->books.current},
               {"educational", impl_->books.educational},
               {"companies", std::move(companies)},
               {"faults", Json::array()},
               {"requests", impl_->log.size()}};
  }
  for (const Fault& f : faults()) out["faults"].push_back(f.to_json());
  return out;
}

Json TallySimulator::books(const std::string& company) const {
  std::lock_guard lock(impl_->mu);
  return company_to_json(impl_->company_or_throw(company));
}

Json TallySimulator::vouchers_with_remote_id(const std::string& company, const std::string& remote_id) const {
  Json all = books(company)["vouchers"];
  Json out = Json::array();
  for (Json& v : all) {
    if (v["remoteId"] == remote_id) out.push_back(std::move(v));
  }
  return out;
}

void TallySimulator::edit_voucher(const std::string& company, const std::string& remote_id, const Json& changes,
                                  bool after_next_read) {
  std::lock_guard lock(impl_->mu);
  Impl::HandEdit edit{impl_->company_or_throw(company).name, remote_id, changes};
  if (after_next_read) {
    impl_->edits_after_read.push_back(std::move(edit));
  } else {
    impl_->edit_now(edit);
  }
}

std::vector<LoggedRequest> TallySimulator::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

int TallySimulator::count_requests(RequestKind kind) const {
  std::lock_guard lock(impl_->mu);
  int n = 0;
  for (const LoggedRequest& r : impl_->log) n += r.kind == kind ? 1 : 0;
  return n;
}

int TallySimulator::count_requests(RequestKind kind, const std::string& id) const {
  std::lock_guard lock(impl_->mu);
  int n = 0;
  for (const LoggedRequest& r : impl_->log) n += r.kind == kind && lower(r.id) == lower(id) ? 1 : 0;
  return n;
}

void TallySimulator::clear_requests() {
  std::lock_guard lock(impl_->mu);
  impl_->log.clear();
}

void TallySimulator::reset() {
  Json fixture;
  {
    std::lock_guard lock(impl_->mu);
    fixture = impl_->fixture;
    impl_->log.clear();
    impl_->edits_after_read.clear();
  }
  impl_->load(fixture);
  clear_faults();
}

}  // namespace ov::sim
