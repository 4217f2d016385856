/*
 * Looks up and stores one secret text through libsecret's blocking calls. Lookup and store both
 * begin by connecting to the service, which is tried only when a session bus seems to be there,
 * and both use the same schema and attributes, so what one writes the other finds. Errors are
 * freed and turned into "none" or false, so a caller cannot tell a missing service from a missing
 * item.
 */
#include "platform/secrets/keyring.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>

namespace nuvra::secrets {
namespace {

const SecretSchema* schema() {
  // Static because callers get its address; the entry with a null name ends the attribute list.
  static const SecretSchema s = {
      "app.nuvra.player.AccountKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

GHashTable* attributes() {
  // The table has no destroy functions: its key and value are string literals, so dropping the
  // caller's reference frees the table alone.
  GHashTable* a = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(a, const_cast<char*>("purpose"), const_cast<char*>("account-files"));
  return a;
}

// Only a bus that already runs: without an address GLib would launch one through X11.
bool session_bus_present() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  // The usual place of a systemd user bus, such as /run/user/1000/bus; a plain file of that name
  // does not count.
  struct stat st{};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

SecretService* service() {
  if (!session_bus_present()) return nullptr;
  GError* error = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return s;
}

}  // namespace

std::optional<std::string> keyring_lookup() {
  SecretService* s = service();
  if (!s) return std::nullopt;
  GHashTable* attrs = attributes();
  GError* error = nullptr;
  // No unlocking: a locked item would need the user's password.
  GList* items = secret_service_search_sync(s, schema(), attrs, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
  g_hash_table_unref(attrs);
  if (error) g_error_free(error);
  std::optional<std::string> found;
  for (GList* i = items; i && !found; i = i->next) {
    auto* item = static_cast<SecretItem*>(i->data);
    if (secret_item_get_locked(item)) continue;
    SecretValue* value = secret_item_get_secret(item);
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied by length, before the value that owns the bytes is released.
    found = std::string(bytes, length);
    secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(s);
  return found;
}

bool keyring_store(const std::string& key_text) {
  SecretService* s = service();
  if (!s) return false;
  GError* error = nullptr;
  SecretCollection* collection =
      secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  if (error) g_error_free(error);
  bool stored = false;
  // The collection is null when the call failed or no default one exists; either way nothing is
  // stored.
  if (collection && !secret_collection_get_locked(collection)) {
    GHashTable* attrs = attributes();
    SecretValue* value = secret_value_new(key_text.data(), static_cast<gssize>(key_text.size()), "text/plain");
    // GLib wants a null error on entry, and the pointer may still hold the one freed above.
    error = nullptr;
    // With REPLACE, an item of the same attributes is overwritten, so storing again does not pile
    // up keys.
    SecretItem* item = secret_item_create_sync(collection, schema(), attrs, "Nuvra: klucz plików kont", value,
                                               SECRET_ITEM_CREATE_REPLACE, nullptr, &error);
    if (error) g_error_free(error);
    stored = item != nullptr;
    if (item) g_object_unref(item);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
  }
  if (collection) g_object_unref(collection);
  g_object_unref(s);
  return stored;
}

}  // namespace nuvra::secrets
