/*
 * Answers for the connector by passing each request to a callback in `parts_`. Each callback is
 * tested first, because calling an empty std::function throws. The two setters change the held
 * copy before calling out, so a client made later in the same fix already uses the new port or
 * company, even when nothing stores it.
 */
#include "repair/context.h"

#include "app/config.h"

namespace ov::repair {

Context::Context(ContextParts parts) : parts_(std::move(parts)) {}

tally::TallyClient Context::client(const std::optional<std::string>& company) const {
  // Empty text and nothing differ here: "" is passed on as it is, and only nothing falls back to
  // the selected company.
  const std::string& aimed_at = company ? *company : parts_.selected;
  if (parts_.client_factory) return parts_.client_factory(parts_.port, aimed_at);
  return tally::TallyClient(std::string(app::TALLY_HOST), parts_.port, 60.0, aimed_at);
}

void Context::set_port(int port) {
  parts_.port = port;
  if (parts_.set_port) parts_.set_port(port);
}

void Context::set_company(const std::string& name) {
  parts_.selected = name;
  if (parts_.set_company) parts_.set_company(name);
}

std::string Context::remembered_exe() const { return parts_.remembered_exe ? parts_.remembered_exe() : std::string(); }

void Context::remember_exe(const std::string& path) {
  if (parts_.remember_exe) parts_.remember_exe(path);
}

size_t Context::pending_count(const std::optional<std::string>& company) const {
  return parts_.pending_count ? parts_.pending_count(company) : 0;
}

std::vector<diagnosis::Issue> Context::settle(const std::optional<std::string>& company) {
  return parts_.settle ? parts_.settle(company) : std::vector<diagnosis::Issue>{};
}

void Context::reload_lists() {
  if (parts_.reload_lists) parts_.reload_lists();
}

std::string Context::store_error() const { return parts_.store_error ? parts_.store_error() : std::string(); }

std::string Context::retry_save() { return parts_.retry_save ? parts_.retry_save() : std::string(); }

}  // namespace ov::repair
