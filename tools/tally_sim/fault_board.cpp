#include "fault_board.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ov::sim {

namespace {

constexpr std::pair<FaultKind, const char*> kFaultNames[] = {
    {FaultKind::port_closed, "port_closed"},
    {FaultKind::no_answer, "no_answer"},
    {FaultKind::delay, "delay"},
    {FaultKind::crash_mid_batch, "crash_mid_batch"},
    {FaultKind::drop_bankers_date, "drop_bankers_date"},
    {FaultKind::latin1_reply, "latin1_reply"},
    {FaultKind::utf16_reply, "utf16_reply"},
    {FaultKind::bad_char_refs, "bad_char_refs"},
    {FaultKind::http_500, "http_500"},
    {FaultKind::scripted_reply, "scripted_reply"},
    {FaultKind::alter_unchanged, "alter_unchanged"},
    {FaultKind::alter_makes_copy, "alter_makes_copy"},
    {FaultKind::keep_bankers_date, "keep_bankers_date"},
    {FaultKind::slow_register, "slow_register"},
    {FaultKind::cut_after, "cut_after"},
    {FaultKind::refuse, "refuse"},
    {FaultKind::spoil_reply, "spoil_reply"},
    {FaultKind::bare_import_reply, "bare_import_reply"},
    {FaultKind::empty_primary_parent, "empty_primary_parent"},
};

constexpr std::pair<RequestKind, const char*> kKindNames[] = {
    {RequestKind::function, "function"},
    {RequestKind::collection, "collection"},
    {RequestKind::report, "report"},
    {RequestKind::import, "import"},
    {RequestKind::other, "other"},
};

}  // namespace

const char* fault_name(FaultKind kind) {
  for (const auto& [k, name] : kFaultNames) {
    if (k == kind) return name;
  }
  return "";
}

FaultKind fault_from_name(const std::string& name) {
  for (const auto& [k, n] : kFaultNames) {
    if (name == n) return k;
  }
  throw std::invalid_argument("unknown fault: " + name);
}

const char* kind_name(RequestKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "other";
}

RequestKind kind_from_name(const std::string& name) {
  for (const auto& [k, n] : kKindNames) {
    if (name == n) return k;
  }
  return RequestKind::other;
}

Json Fault::to_json() const {
  Json j{{"kind", fault_name(kind)}};
  if (kind == FaultKind::delay || kind == FaultKind::slow_register) j["delayMs"] = delay_ms;
  if (kind == FaultKind::slow_register) j["perDayMs"] = per_day_ms;
  if (kind == FaultKind::cut_after) j["requests"] = requests;
  if (kind == FaultKind::utf16_reply) j["bom"] = bom;
  if (kind == FaultKind::crash_mid_batch) j["keepVouchers"] = keep_vouchers;
  if (kind == FaultKind::http_500 || kind == FaultKind::scripted_reply) {
    j["status"] = status;
    j["body"] = body;
  }
  if (kind == FaultKind::refuse || kind == FaultKind::spoil_reply) {
    j["shape"] = shape;
    j["match"] = match;
  }
  if (kind == FaultKind::refuse) j["carryOut"] = carry_out;
  return j;
}

Fault Fault::from_json(const Json& j) {
  if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string())
    throw std::invalid_argument("a fault needs a \"kind\"");
  Fault f;
  f.kind = fault_from_name(j["kind"].get<std::string>());
  f.delay_ms = j.value("delayMs", 0);
  f.keep_vouchers = j.value("keepVouchers", 0);
  f.status = j.value("status", f.kind == FaultKind::scripted_reply ? 200 : 500);
  f.body = j.value("body", std::string());
  f.per_day_ms = j.value("perDayMs", 0);
  f.requests = j.value("requests", 0);
  f.bom = j.value("bom", true);
  f.shape = j.value("shape", std::string());
  f.match = j.value("match", std::string());
  f.carry_out = j.value("carryOut", false);
  static const std::vector<std::string> kRefusals = {"desc_not_found", "unknown_request", "company_not_loaded",
                                                     "exceptions_line", "exceptions_silent", "empty_line_error"};
  static const std::vector<std::string> kSpoils = {"error_page", "empty", "cut", "plain_text", "drop"};
  const std::vector<std::string>* shapes = f.kind == FaultKind::refuse        ? &kRefusals
                                           : f.kind == FaultKind::spoil_reply ? &kSpoils
                                                                              : nullptr;
  if (shapes && std::find(shapes->begin(), shapes->end(), f.shape) == shapes->end())
    throw std::invalid_argument("unknown shape for " + std::string(fault_name(f.kind)) + ": " + f.shape);
  return f;
}

void FaultBoard::set(const Fault& fault) {
  {
    std::lock_guard lock(mu_);
    faults_[fault.kind] = fault;
    ++version_;
  }
  cv_.notify_all();
}

void FaultBoard::clear(FaultKind kind) {
  {
    std::lock_guard lock(mu_);
    faults_.erase(kind);
    ++version_;
  }
  cv_.notify_all();
}

void FaultBoard::clear_all() {
  {
    std::lock_guard lock(mu_);
    faults_.clear();
    ++version_;
  }
  cv_.notify_all();
}

std::vector<Fault> FaultBoard::list() const {
  std::lock_guard lock(mu_);
  std::vector<Fault> out;
  for (const auto& [kind, fault] : faults_) out.push_back(fault);
  return out;
}

std::optional<Fault> FaultBoard::get(FaultKind kind) const {
  std::lock_guard lock(mu_);
  auto it = faults_.find(kind);
  if (it == faults_.end()) return std::nullopt;
  return it->second;
}

std::optional<Fault> FaultBoard::take(FaultKind kind) {
  std::optional<Fault> taken;
  {
    std::lock_guard lock(mu_);
    auto it = faults_.find(kind);
    if (it == faults_.end()) return std::nullopt;
    taken = it->second;
    faults_.erase(it);
    ++version_;
  }
  cv_.notify_all();
  return taken;
}

void FaultBoard::wait(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      const std::function<void()>& tick) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (tick) tick();
    unsigned long long seen;
    {
      std::lock_guard lock(mu_);
      seen = version_;
    }
    if (done()) return;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    std::unique_lock lock(mu_);
    auto slice = std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(100), deadline - now);
    cv_.wait_for(lock, slice, [&] { return version_ != seen; });
  }
}

void FaultBoard::poke() {
  {
    std::lock_guard lock(mu_);
    ++version_;
  }
  cv_.notify_all();
}

}  // namespace ov::sim
