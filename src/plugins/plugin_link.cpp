/*
 * Takes the add-on id out of an install link. GLib splits the link, the fixed parts are compared,
 * and the still encoded query goes to first_value, which decodes names and values with
 * form_decode. The id is validated last, on its decoded form, so escapes cannot carry other
 * characters past the check.
 */
#include "plugins/plugin_link.h"

#include <glib.h>

#include <optional>
#include <string_view>

#include "plugins/plugin_id.h"

namespace nuvra::plugins {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space, "%XY" the byte XY; a "%" without two hex digits stays as it is.
std::string form_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // The bound needs both digits inside the text, so "%4" at the end is copied unchanged. "%2D"
      // gives 2 * 16 + 13 = 45, the byte "-". Decoded bytes are not read again: "%2525" becomes
      // "%25".
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of the first pair whose decoded key is `key`; a pair without "=" has the empty value.
std::optional<std::string> first_value(std::string_view query, std::string_view key) {
  std::size_t start = 0;
  // The last pair sets `start` to size + 1, which ends the loop; an empty query makes one pass and
  // finds nothing. Pairs are cut before decoding, so a "%26" inside a value does not split it.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string name = form_decode(pair.substr(0, eq));
    if (name != key) continue;
    return eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> parse_plugin_link(const std::string& link) {
  // The ENCODED flag leaves the query's escapes in place for first_value to decode after
  // splitting.
  GUri* uri = g_uri_parse(link.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return fail("nieprawidłowy link Nuvra");
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const char* path = g_uri_get_path(uri);
  const char* query = g_uri_get_query(uri);
  const bool known = scheme && g_ascii_strcasecmp(scheme, "nuvra") == 0 && host && std::string_view(host) == "plugin" &&
                     path && std::string_view(path) == "/install";
  // The strings from the getters belong to `uri`, so the query is copied and `known` worked out
  // before the unref.
  const std::string q = query ? query : "";
  g_uri_unref(uri);
  if (!known) return fail("nieznane polecenie w linku Nuvra");
  auto id = first_value(q, "id");
  if (!id) return fail("link nie zawiera nazwy dodatku");
  if (!valid_plugin_id(*id)) return fail("nieprawidłowa nazwa dodatku");
  return std::move(*id);
}

}  // namespace nuvra::plugins
