/*
 * Turns the text of a plugin.json into a Manifest, and a Manifest back into JSON. read_manifest
 * loads the file and hands its text to parse_manifest, which sends each known value through
 * set_field; that picks the converter by field and stores the result. The first error ends the
 * reading and travels up as a Result, gaining its Polish prefix in read_manifest. An enum
 * position, a kKeys index and an array index all mean the same field, so the three orders must
 * change together.
 */
#include "plugins/manifest.h"

#include <array>
#include <filesystem>
#include <limits>

#include "common/atomic_file.h"
#include "common/strict_json.h"

namespace nuvra::plugins {
namespace {

// Index i holds the key of the ManifestField with value i, because the code casts between the two
// in both directions: index 3 is `api` and ManifestField::Api.
constexpr std::array<std::string_view, 7> kKeys = {"id", "name", "version", "api", "platform", "kind", "executable"};
// The required keys are the first five, so a new required key has to go in front of `kind`.
constexpr std::size_t kRequired = 5;

Result<std::string> text_value(const Json& v, std::string_view key) {
  if (!v.is_string()) return fail("invalid type for `" + std::string(key) + "`: expected a string, found " + v.type_name());
  return v.get<std::string>();
}

Result<std::uint32_t> api_value(const Json& v) {
  // Parsed whole numbers are unsigned when not negative and signed otherwise, which is what tells
  // the cases apart: 4294967295 is accepted, 4294967296 is out of range, -1 gets the text with the
  // expected range, and 1.0 is refused as a floating-point number.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  if (v.is_number_integer() && !v.is_number_unsigned())
    return fail("invalid value for `api`: " + v.dump() + ", expected a whole number from 0 to 4294967295");
  if (v.is_number_unsigned()) return fail("invalid value for `api`: " + v.dump() + " is out of range");
  return fail(std::string("invalid type for `api`: expected a whole number, found ") +
              (v.is_number_float() ? "a floating-point number " + v.dump() : v.type_name()));
}

Result<void> set_field(Manifest& m, ManifestField field, const Json& v) {
  switch (field) {
    case ManifestField::Id:
    case ManifestField::Name:
    case ManifestField::Version:
    case ManifestField::Platform:
    case ManifestField::Executable: {
      auto text = text_value(v, kKeys[static_cast<std::size_t>(field)]);
      if (!text) return text.take_error();
      std::string& slot = field == ManifestField::Id ? m.id
                          : field == ManifestField::Name ? m.name
                          : field == ManifestField::Version ? m.version
                          : field == ManifestField::Platform ? m.platform
                                                             : m.executable;
      slot = std::move(*text);
      return {};
    }
    case ManifestField::Api: {
      auto api = api_value(v);
      if (!api) return api.take_error();
      m.api = *api;
      return {};
    }
    case ManifestField::Kind: {
      auto kind = read_plugin_kind(v);
      if (!kind) return kind.take_error();
      m.kind = *kind;
      return {};
    }
    case ManifestField::Ignore: return {};
  }
  return {};
}

}  // namespace

ManifestField read_manifest_field_name(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return static_cast<ManifestField>(i);
  return ManifestField::Ignore;
}

Result<PluginKind> read_plugin_kind(const Json& value) {
  const std::string expected = "expected one of `program`, `visuals`";
  auto by_name = [&](const std::string& name) -> Result<PluginKind> {
    if (name == "program") return PluginKind::Program;
    if (name == "visuals") return PluginKind::Visuals;
    return fail("unknown variant `" + name + "` of `kind`, " + expected);
  };
  if (value.is_string()) return by_name(value.get<std::string>());
  if (value.is_object()) {
    // Checked before begin() is read, as an empty object has no first entry. The value is then
    // checked before the name, so {"other": 1} is told that the variant takes no value, not that
    // it is unknown.
    if (value.size() != 1) return fail("invalid value for `kind`: an object must hold exactly one variant, " + expected);
    auto it = value.begin();
    if (!it.value().is_null()) return fail("invalid value for `kind`: the variant `" + it.key() + "` takes no value");
    return by_name(it.key());
  }
  return fail(std::string("invalid type for `kind`: found ") + value.type_name() + ", " + expected);
}

Result<Manifest> parse_manifest(std::string_view text) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.take_error();
  const Json& root = *parsed;
  Manifest m;
  if (root.is_object()) {
    std::array<bool, 7> seen{};
    for (auto it = root.begin(); it != root.end(); ++it) {
      const ManifestField field = read_manifest_field_name(it.key());
      // Ignore has the value 7, one past the end of `seen`, so it must be skipped before the index
      // below.
      if (field == ManifestField::Ignore) continue;
      seen[static_cast<std::size_t>(field)] = true;
      if (auto r = set_field(m, field, it.value()); !r) return r.take_error();
    }
    // Runs after the present keys were read, so a wrong type is reported before a missing field;
    // of several missing fields the first in kKeys order is named.
    for (std::size_t i = 0; i < kRequired; ++i)
      if (!seen[i]) return fail("missing field `" + std::string(kKeys[i]) + "`");
    return m;
  }
  if (root.is_array()) {
    if (root.size() < kRequired)
      return fail("invalid length " + std::to_string(root.size()) + ", expected an array of at least 5 values");
    if (root.size() > kKeys.size())
      return fail("invalid length " + std::to_string(root.size()) + ", expected an array of at most 7 values");
    // With 5 values the loop stops before `kind`, which keeps the defaults of Manifest for the
    // kind and the executable; a sixth value sets the kind.
    for (std::size_t i = 0; i < root.size(); ++i)
      if (auto r = set_field(m, static_cast<ManifestField>(i), root[i]); !r) return r.take_error();
    return m;
  }
  return fail(std::string("invalid type: found ") + root.type_name() + ", expected an object");
}

Result<Manifest> read_manifest(const std::string& folder) {
  // A folder, a FIFO or a device named so is no description file (and a FIFO would wait).
  const std::string path = folder + "/plugin.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("paczka nie zawiera plugin.json");
  auto text = read_file(path);
  if (!text) return fail("paczka nie zawiera plugin.json");
  auto m = parse_manifest(*text);
  if (!m) return fail("nieprawidłowy plugin.json: " + m.error());
  return m;
}

const char* kind_name(PluginKind kind) { return kind == PluginKind::Visuals ? "visuals" : "program"; }

// Writes the optional fields too, so a kind left out of the file comes out as "program".
Json manifest_json(const Manifest& m) {
  Json out = Json::object();
  out["id"] = m.id;
  out["name"] = m.name;
  out["version"] = m.version;
  out["api"] = m.api;
  out["platform"] = m.platform;
  out["kind"] = kind_name(m.kind);
  out["executable"] = m.executable;
  return out;
}

}  // namespace nuvra::plugins
