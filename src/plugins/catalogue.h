#pragma once
// The add-on catalogue: one folder on the maker's host ("/files/nuvra/plugins/") holding a
// description "<id>.json" per add-on and the packages it names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "sources/catalogue_settings.h"

namespace nuvra::plugins {

inline constexpr std::uint64_t kDescriptionLimit = 64u << 10;
inline constexpr std::uint64_t kPackageLimit = 64u << 20;

// One package of a description: its file in the catalogue folder, its SHA-256 (hex, either case)
// and its Ed25519 signature (standard base64).
struct Package {
  std::string file;
  std::string sha256;
  std::string signature;
};

struct Index {
  std::string id;
  std::map<std::string, Package> packages;  // by platform key
};

// The description read strictly: an object with `id` and `packages` (platform key to an object
// with `file`, `sha256`, `signature`), each record also as an array of its values in that order.
// Unknown keys are ignored; a missing key, a key given twice or a wrong type is an error (English,
// for after the caller's Polish sentence).
Result<Index> parse_index(std::string_view text);

// The package for this system's platform key, else the one for "any".
std::optional<Package> choose_package(const Index& index);

// A package file name the catalogue may give: at least 4 bytes, no leading ".", ending ".zip",
// only ASCII letters, digits, ".", "_" and "-".
bool valid_package_file(std::string_view file);

// The catalogue folder's address on the maker's host ("https://host" + "/files/nuvra/plugins/").
std::string catalogue_folder(const std::string& maker);

// The agent of catalogue requests: 30 s to connect, 60 s for the whole exchange, at most 5
// redirects, and no user agent of the program's own.
sources::AgentOptions catalogue_agent(const sources::CatalogueSettings& settings);

// One GET; the body when it is at most `limit` bytes. Errors: "nie mogę pobrać dodatku: {}" (no
// answer, an error status, a failed read), "plik dodatku jest za duży" (a Content-Length above
// the limit, before the body is read, or more than `limit` bytes arriving).
Result<std::string> download_limited(const std::string& url, std::uint64_t limit, const sources::AgentOptions& agent);

}  // namespace nuvra::plugins
