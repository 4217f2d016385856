/*
 * Builds the settings handed to the catalogue requests. catalogue_settings starts from the
 * built-in values and, where the test hooks are compiled in, lays environment overrides over them;
 * without the hooks the two functions give the same result.
 */
#include "sources/catalogue_settings.h"

#include <cstdlib>

namespace nuvra::sources {

namespace {

// The maker's site, named in the user agent of every catalogue request.
constexpr const char* kMakerSite = "https://nuvra.app";

#ifdef NUVRA_TEST_HOOKS
// An empty variable counts as unset, so it leaves the default in place.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// Empty pieces are dropped and blanks are kept: "a,,b," gives "a" and "b", and "," gives an empty
// list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) out.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
#endif

}  // namespace

// Hosts carry no slash at the end, because callers append paths that begin with one.
CatalogueSettings default_catalogue_settings() {
  CatalogueSettings s;
  // List order is the order in which fetch_json_from_hosts tries the hosts.
  s.hosts.radio = {"https://de1.api.radio-browser.info", "https://nl1.api.radio-browser.info",
                   "https://at1.api.radio-browser.info", "https://fi1.api.radio-browser.info"};
  s.hosts.audius = {"https://api.audius.co", "https://discoveryprovider.audius.co",
                    "https://discoveryprovider2.audius.co"};
  s.hosts.jamendo = "https://api.jamendo.com";
  s.hosts.archive = "https://archive.org";
  s.hosts.itunes = "https://itunes.apple.com";
  s.hosts.maker = kMakerSite;
  s.agent.user_agent = std::string("Nuvra/1.0 (") + kMakerSite + ")";
  s.jamendo_portal = "https://devportal.jamendo.com";
  return s;
}

CatalogueSettings catalogue_settings() {
  CatalogueSettings s = default_catalogue_settings();
#ifdef NUVRA_TEST_HOOKS
  // An override replaces the whole list, so no default host remains as a fallback.
  if (auto v = env("NUVRA_TEST_RADIO_HOSTS")) s.hosts.radio = split_list(*v);
  if (auto v = env("NUVRA_TEST_AUDIUS_HOSTS")) s.hosts.audius = split_list(*v);
  if (auto v = env("NUVRA_TEST_JAMENDO_HOST")) s.hosts.jamendo = *v;
  if (auto v = env("NUVRA_TEST_ARCHIVE_HOST")) s.hosts.archive = *v;
  if (auto v = env("NUVRA_TEST_ITUNES_HOST")) s.hosts.itunes = *v;
  if (auto v = env("NUVRA_TEST_MAKER_HOST")) s.hosts.maker = *v;
  if (auto v = env("NUVRA_TEST_CA_FILE")) s.agent.ca_file = *v;
#endif
  return s;
}

}  // namespace nuvra::sources
