/*
 * Reads an add-on's catalogue description into an Index, picks the package for this system, and
 * builds the address and agent that downloads use. parse_index works on strict JSON and takes both
 * record shapes through record_fields, which hands out pointers in name order; the first error
 * ends the parse. Choosing a package does not test its file name, so a caller must run
 * valid_package_file before joining the name to the folder address.
 */
#include "plugins/catalogue.h"

#include <array>

#include "common/json.h"
#include "common/strict_json.h"
#include "plugins/installed.h"
#include "sources/catalogue_client.h"

namespace nuvra::plugins {
namespace {

Result<std::string> text_field(const Json& v, std::string_view key) {
  if (!v.is_string()) return fail("invalid type for `" + std::string(key) + "`: expected a string, found " + v.type_name());
  return v.get<std::string>();
}

// A record of named values: from an object by the names (every one required, others ignored) or
// from an array of exactly as many values in that order.
template <std::size_t N>
Result<std::array<const Json*, N>> record_fields(const Json& v, const std::array<std::string_view, N>& names,
                                                 std::string_view what) {
  std::array<const Json*, N> out{};
  if (v.is_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      auto it = v.find(std::string(names[i]));
      if (it == v.end()) return fail("missing field `" + std::string(names[i]) + "` in " + std::string(what));
      out[i] = &*it;
    }
    return out;
  }
  if (v.is_array()) {
    if (v.size() != N)
      return fail("invalid length " + std::to_string(v.size()) + " of " + std::string(what) + ", expected " +
                  std::to_string(N) + " values");
    for (std::size_t i = 0; i < N; ++i) out[i] = &v[i];
    return out;
  }
  return fail("invalid type of " + std::string(what) + ": found " + std::string(v.type_name()) + ", expected an object");
}

Result<Package> read_package(const Json& v, const std::string& platform) {
  constexpr std::array<std::string_view, 3> names = {"file", "sha256", "signature"};
  auto fields = record_fields(v, names, "package `" + platform + "`");
  if (!fields) return fields.take_error();
  Package p;
  // The slots follow the order of `names`; change both together, or a checksum would land in the
  // signature.
  std::string* slots[] = {&p.file, &p.sha256, &p.signature};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto text = text_field(*(*fields)[i], names[i]);
    if (!text) return text.take_error();
    *slots[i] = std::move(*text);
  }
  return p;
}

}  // namespace

Result<Index> parse_index(std::string_view text) {
  auto parsed = parse_strict_json(text, JsonFrom::Outside);
  if (!parsed) return parsed.take_error();
  constexpr std::array<std::string_view, 2> names = {"id", "packages"};
  auto fields = record_fields(*parsed, names, "the description");
  if (!fields) return fields.take_error();
  Index index;
  auto id = text_field(*(*fields)[0], "id");
  if (!id) return id.take_error();
  index.id = std::move(*id);
  const Json& packages = *(*fields)[1];
  if (!packages.is_object())
    return fail(std::string("invalid type for `packages`: expected an object, found ") + packages.type_name());
  for (auto it = packages.begin(); it != packages.end(); ++it) {
    // A malformed package fails the whole description, even when it is meant for another platform.
    auto p = read_package(it.value(), it.key());
    if (!p) return p.take_error();
    index.packages[it.key()] = std::move(*p);
  }
  return index;
}

std::optional<Package> choose_package(const Index& index) {
  for (const std::string& key : {platform_key(), std::string("any")})
    if (auto it = index.packages.find(key); it != index.packages.end()) return it->second;
  return std::nullopt;
}

bool valid_package_file(std::string_view file) {
  // Four bytes is just ".zip", which the leading-dot test refuses, so the shortest accepted names
  // look like "a.zip".
  if (file.size() < 4 || file.front() == '.' || !file.ends_with(".zip")) return false;
  // The set has no slash, percent sign or question mark, so the name stays one path segment of the
  // address.
  for (unsigned char c : file)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

std::string catalogue_folder(const std::string& maker) {
  std::string base = maker;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/files/nuvra/plugins/";
}

sources::AgentOptions catalogue_agent(const sources::CatalogueSettings& settings) {
  // Works on a copy: fields not set below keep the values from the settings, and `settings` itself
  // is unchanged.
  sources::AgentOptions agent = settings.agent;
  agent.user_agent.clear();
  agent.connect_timeout = std::chrono::seconds(30);
  agent.deadline = std::chrono::seconds(60);
  agent.read_timeout = std::chrono::seconds(60);
  agent.max_redirects = 5;
  agent.follow_redirects = true;
  return agent;
}

Result<std::string> download_limited(const std::string& url, std::uint64_t limit, const sources::AgentOptions& agent) {
  const std::string cannot = "nie mogę pobrać dodatku: ";
  auto response = sources::catalogue_get(url, agent, static_cast<std::size_t>(limit));
  if (!response) return fail(cannot + response.error());
  // Size is tested before the read error, so a response that has both is reported as too large.
  if (response->too_long) return fail("plik dodatku jest za duży");
  if (response->body_error) return fail(cannot + *response->body_error);
  return std::move(response->body);
}

}  // namespace nuvra::plugins
