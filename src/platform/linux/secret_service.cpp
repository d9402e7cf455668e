#include "platform/secret_service.h"

#include <libsecret/secret.h>

#include <memory>

namespace ov::platform {
namespace {

constexpr const char* SERVICE_NAME = "org.freedesktop.secrets";
constexpr gint BUS_TIMEOUT_MS = 5000;

// The slot's schema: one text attribute, "key".
SecretSchema schema_of(const SecretSlot& slot) {
  SecretSchema schema{};
  schema.name = slot.schema.c_str();
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
};

}  // namespace

bool secret_service_running() {
  ErrorHolder e;
  // A connection of its own, made from the session's address as it is now: no autolaunch, and
  // nothing of the process-wide bus that a changed environment would not reach.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &e.error);
  if (!address) return false;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &e.error);
  g_free(address);
  if (!bus) return false;
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                 "NameHasOwner", g_variant_new("(s)", SERVICE_NAME), G_VARIANT_TYPE("(b)"),
                                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, BUS_TIMEOUT_MS, nullptr, &e.error);
  gboolean owned = FALSE;
  if (answer) {
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned != FALSE;
}

bool keep_secret(const SecretSlot& slot, const std::string& label, const std::string& secret) {
  if (!secret_service_running()) return false;
  const SecretSchema schema = schema_of(slot);
  ErrorHolder e;
  return secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &e.error,
                                    "key", slot.key.c_str(), nullptr) != FALSE;
}

std::optional<std::string> kept_secret(const SecretSlot& slot) {
  if (!secret_service_running()) return std::nullopt;
  const SecretSchema schema = schema_of(slot);
  ErrorHolder e;
  gchar* found = secret_password_lookup_sync(&schema, nullptr, &e.error, "key", slot.key.c_str(), nullptr);
  if (!found) return std::nullopt;
  std::string secret(found);
  secret_password_free(found);
  return secret;
}

bool forget_secret(const SecretSlot& slot) {
  if (!secret_service_running()) return true;
  const SecretSchema schema = schema_of(slot);
  ErrorHolder e;
  secret_password_clear_sync(&schema, nullptr, &e.error, "key", slot.key.c_str(), nullptr);
  return e.error == nullptr;
}

}  // namespace ov::platform
