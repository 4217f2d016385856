#pragma once
// "plugin.json", the description file of every add-on folder, and its reader. The reader only
// reads: what each value must be for the add-on to be accepted is checked by load_plugin.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace nuvra::plugins {

enum class PluginKind { Program, Visuals };

struct Manifest {
  std::string id;
  std::string name;
  std::string version;
  std::uint32_t api = 0;
  std::string platform;
  PluginKind kind = PluginKind::Program;
  std::string executable;  // relative to the add-on folder; "" when absent
};

// The record's fields by their key, exactly and case-sensitively; every other key is Ignore.
enum class ManifestField { Id, Name, Version, Api, Platform, Kind, Executable, Ignore };
ManifestField read_manifest_field_name(std::string_view key);

// "program" or "visuals" as a string, or an object with exactly one of the two names as its one
// key and null as its value. The error names the two accepted values.
Result<PluginKind> read_plugin_kind(const Json& value);

// The text read strictly (no byte-order mark, nothing after the value, no key given twice at any
// depth): an object with the five required keys, or an array of the seven values in the order
// of the record (the first five required). Unknown keys are ignored. The error says what is wrong
// (English, put after the caller's Polish sentence).
Result<Manifest> parse_manifest(std::string_view text);

// "plugin.json" of the folder: "paczka nie zawiera plugin.json" when it cannot be read,
// "nieprawidłowy plugin.json: {}" when it does not parse.
Result<Manifest> read_manifest(const std::string& folder);

const char* kind_name(PluginKind kind);
Json manifest_json(const Manifest& m);

}  // namespace nuvra::plugins
