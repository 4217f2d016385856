#pragma once
// Skins from install links: "nuvra://skin/install?url=<package>&sha256=<checksum>", where the
// package must lie in the skins folder of the maker's catalogue. Each batch of links runs on a
// thread of its own, one link after another, and reports only through the log.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.h"
#include "common/result.h"
#include "skins/skin_files.h"
#include "sources/catalogue_settings.h"

namespace nuvra::skins {

struct SkinLink {
  std::string address;  // exactly the text that was checked, and the one that is fetched
  std::string sha256;   // 64 lower-case hexadecimal digits
};

// The package address when it is trusted: https, the catalogue's host (and port: none or 443
// unless the catalogue names one), no user name or password, no query or fragment (not even an
// empty one), a path under "/files/nuvra/skins/" ending in ".zip" (letter case as written) with
// no "." or ".." segment, backslash, space, control character or %2e / %2f / %5c. `catalogue`
// is the catalogue's origin ("https://host" or "https://host:port").
std::optional<std::string> trusted_package_address(std::string_view text, const std::string& catalogue);

// Errors: "nieprawidłowy link Nuvra", "nieznane polecenie w linku Nuvra", "link nie zawiera
// adresu paczki", "nieprawidłowy adres paczki", "paczka nie pochodzi z zaufanego katalogu
// skórek", "link nie zawiera sumy kontrolnej", "nieprawidłowa suma kontrolna paczki".
Result<SkinLink> parse_skin_link(const std::string& link, const std::string& catalogue);

// One GET (20 s in all), redirects followed by hand, at most five, each target checked again;
// at most 20 MiB; the SHA-256 compared before the package is opened; then the package's files.
// Errors: "nie mogę pobrać skórki: {}", "paczka ze skórką jest za duża", "suma kontrolna
// pobranej skórki się nie zgadza", "paczka nie pochodzi z zaufanego katalogu skórek", "to nie
// jest poprawna paczka ZIP: {}" and those of the package reader.
Result<SkinFiles> download_skin(const SkinLink& link, const sources::CatalogueSettings& settings);

// The body of the link thread: each link parsed, downloaded, installed and made active; one
// failed link is logged and the next one goes on.
void install_skins_from_links(App& app, const std::vector<std::string>& links);

// Starts the link thread and returns at once.
void spawn_skin_installer(App& app, std::vector<std::string> links);

}  // namespace nuvra::skins
