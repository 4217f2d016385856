/*
 * Carries skin links through to installed and active skins. A link is parsed into a package
 * address and a checksum, the package is downloaded, its checksum is compared before the bytes are
 * opened as a ZIP, and the files go to install_skin_files. trusted_package_address decides on the
 * first address and on every redirect alike, so neither can lead outside the catalogue's skins
 * path. The links are handled one after another on a thread of their own, and a failed one is
 * logged without stopping the next.
 */
#include "skins/skin_link.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/plus_decimal.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "skins/skin_install.h"
#include "sources/catalogue_client.h"
#include "sources/web_address.h"
#include "unpack/checksum.h"
#include "unpack/zip_archive.h"

namespace nuvra::skins {
namespace {

constexpr std::string_view kLog = "nuvra_lib::skins";
constexpr const char* kUntrusted = "paczka nie pochodzi z zaufanego katalogu skórek";
constexpr std::string_view kSkinsPath = "/files/nuvra/skins/";
constexpr int kMaxRedirects = 5;
// One budget for the whole chain of requests, not for each of them.
constexpr std::chrono::seconds kDownloadTime{20};

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

// An empty `port` with ok true means none was given; ok false means one was given but cannot be
// used.
struct Authority {
  std::string host;  // lower case
  std::optional<std::uint64_t> port;
  bool ok = true;
};

// "host", "host:port", "[v6]:port"; an empty port counts as none.
Authority split_authority(std::string_view a) {
  Authority out;
  const auto close = a.rfind(']');
  const auto colon = a.rfind(':');
  // A colon counts as the port separator only after the closing bracket: "[::1]" stays whole,
  // "[::1]:8443" splits into "[::1]" and 8443.
  if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
    const std::string_view port = a.substr(colon + 1);
    a = a.substr(0, colon);
    if (!port.empty()) {
      out.port = plus_decimal(port, 65535);
      // A port such as "+443" is refused even though its number is in range.
      if (!out.port || port.front() == '+') out.ok = false;
    }
  }
  out.host = ascii_lower(a);
  return out;
}

// Compares whole segments: "/a/../b" and a final "/.." match, "/a/..b" does not.
bool has_dot_segment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    if (seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

bool plain_path_bytes(std::string_view path) {
  // Unsigned, because bytes from 0x80 up could otherwise be negative and fall under 0x20.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '\\') return false;
  // Lower case catches "%2E" as well as "%2e". Escaped dots and slashes are refused instead of
  // decoded, since has_dot_segment sees only the raw text.
  const std::string lower = ascii_lower(path);
  for (const char* escaped : {"%2e", "%2f", "%5c"})
    if (lower.find(escaped) != std::string::npos) return false;
  return true;
}

std::string download_error(const std::string& cause) { return "nie mogę pobrać skórki: " + cause; }

}  // namespace

// `catalogue` must be a scheme, "://" and a host with an optional port; a slash after the host
// would become part of the host name and nothing would match. The result has the scheme in lower
// case, with the authority and path as given.
std::optional<std::string> trusted_package_address(std::string_view text, const std::string& catalogue) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || ascii_lower(text.substr(0, scheme_end)) != "https") return std::nullopt;
  const std::string_view rest = text.substr(scheme_end + 3);
  // A backslash ends the authority because some address readers treat it as "/". The path then
  // begins with it and fails the prefix test.
  const auto authority_end = std::min(rest.find_first_of("/?#\\"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path = rest.substr(authority_end);

  const auto cat_end = catalogue.find("://");
  if (cat_end == std::string::npos) return std::nullopt;
  const Authority want = split_authority(std::string_view(catalogue).substr(cat_end + 3));
  // A user name or password, given or empty.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  const Authority got = split_authority(authority);
  if (!got.ok || got.host.empty() || got.host != want.host) return std::nullopt;
  // If the catalogue names port 8443, the link must name it too. If it names none, the link may
  // have no port or 443.
  if (want.port ? got.port != want.port : (got.port && *got.port != 443)) return std::nullopt;
  // A query or a fragment, even an empty one.
  if (path.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  if (path.size() < kSkinsPath.size() || !path.starts_with(kSkinsPath) || !path.ends_with(".zip")) return std::nullopt;
  if (!plain_path_bytes(path) || has_dot_segment(path)) return std::nullopt;
  for (unsigned char c : authority)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  return "https://" + std::string(authority) + std::string(path);
}

Result<SkinLink> parse_skin_link(const std::string& link, const std::string& catalogue) {
  // The encoded flag keeps percent escapes in the query, so an escaped "&" inside the package
  // address does not split it; the iterator below decodes each value after splitting.
  GUri* uri = g_uri_parse(link.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return fail("nieprawidłowy link Nuvra");
  // The strings belong to `uri`, so they are copied before it is released, and an absent part,
  // which GLib gives as null, becomes empty.
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  const std::string query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  g_uri_unref(uri);
  if (scheme != "nuvra" || host != "skin" || path != "/install") return fail("nieznane polecenie w linku Nuvra");

  std::optional<std::string> url, sha;
  GUriParamsIter iter;
  g_uri_params_iter_init(&iter, query.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM);
  gchar* key = nullptr;
  gchar* value = nullptr;
  GError* error = nullptr;
  while (g_uri_params_iter_next(&iter, &key, &value, &error)) {
    const std::string k = key ? key : "";
    // The first value wins: in "url=A&url=B" the second is ignored.
    if (k == "url" && !url) url = value ? value : "";
    if (k == "sha256" && !sha) sha = value ? value : "";
    g_free(key);
    g_free(value);
  }
  // The loop ends the same way at the last parameter and at a malformed one; only `error` tells
  // them apart.
  if (error) {
    g_error_free(error);
    return fail("nieprawidłowy link Nuvra");
  }
  if (!url) return fail("link nie zawiera adresu paczki");
  if (!sources::parse_web_address(*url)) return fail("nieprawidłowy adres paczki");
  auto address = trusted_package_address(*url, catalogue);
  if (!address) return fail(kUntrusted);
  if (!sha) return fail("link nie zawiera sumy kontrolnej");
  auto checksum = unpack::normal_sha256(*sha);
  if (!checksum) return fail("nieprawidłowa suma kontrolna paczki");
  return SkinLink{std::move(*address), std::move(*checksum)};
}

Result<SkinFiles> download_skin(const SkinLink& link, const sources::CatalogueSettings& settings) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + kDownloadTime;
  sources::AgentOptions agent = settings.agent;
  // Redirects are followed by the loop below, so that each new address is checked before it is
  // requested.
  agent.follow_redirects = false;
  std::string address = link.address;
  // Hops 0 to 5 allow six requests; a redirect answered at hop 5 is refused.
  for (int hop = 0;; ++hop) {
    // Worked out anew for each hop: after 15 seconds spent on redirects, the next request gets at
    // most 5.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) return fail(download_error("przekroczono czas pobierania"));
    agent.deadline = left;
    agent.connect_timeout = std::min(agent.connect_timeout, left);
    auto response = sources::catalogue_get(address, agent, kSkinPackageLimit);
    if (!response) return fail(download_error(response.error()));
    if (response->status >= 300 && response->status < 400 && response->location) {
      if (hop == kMaxRedirects) return fail(download_error("za dużo przekierowań"));
      // Compared with the catalogue host again, not with the host that sent the redirect.
      auto next = trusted_package_address(*response->location, settings.hosts.maker);
      if (!next) return fail(kUntrusted);
      address = std::move(*next);
      continue;
    }
    // A cut or broken body would also fail the checksum, so these come first to report the real
    // cause.
    if (response->too_long) return fail("paczka ze skórką jest za duża");
    if (response->body_error) return fail(download_error(*response->body_error));
    if (unpack::sha256_hex(response->body) != link.sha256) return fail("suma kontrolna pobranej skórki się nie zgadza");
    // The body is moved away here, so the checksum has to be computed before this step.
    auto archive = unpack::ZipArchive::open_bytes(std::move(response->body));
    if (!archive) return fail("to nie jest poprawna paczka ZIP: " + archive.error());
    return read_skin_package(*archive);
  }
}

// Blocks for the downloads and the writing. An error from any stage is handed on as the next
// stage's result, so `installed` holds either the entry or the first failure.
void install_skins_from_links(App& app, const std::vector<std::string>& links) {
  const sources::CatalogueSettings settings = sources::catalogue_settings();
  for (const auto& text : links) {
    auto link = parse_skin_link(text, settings.hosts.maker);
    auto files = link ? download_skin(*link, settings) : Result<SkinFiles>(link.take_error());
    auto installed = files ? install_skin_files(app, *files, true) : Result<SkinEntry>(files.take_error());
    if (installed)
      log::info(kLog, "zainstalowano skórkę ze strony: " + installed->name + " (" + installed->id + ")");
    else
      log::warn(kLog, "odrzucono instalację skórki ze strony: " + installed.error());
  }
}

// The thread keeps a bare pointer to `app`, which must outlive it, while the links move into the
// closure. The process exits with 101 if the thread cannot start.
void spawn_skin_installer(App& app, std::vector<std::string> links) {
  App* handle = &app;
  if (!tasks::spawn_thread("nuvra-skin-links", [handle, links = std::move(links)] {
        install_skins_from_links(*handle, links);
      })) {
    std::fprintf(stderr, "nie mogę uruchomić wątku\n");
    std::exit(101);
  }
}

}  // namespace nuvra::skins
