#pragma once
// One entry of the play queue and how it travels as JSON: the state file, the stored library lists,
// command answers and event payloads all use the same key order (path, title, duration, source).
#include <optional>
#include <string>
#include <string_view>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"

namespace nuvra {

// How an entry is played.
enum class EntrySource : unsigned char { Local = 0, Youtube = 1, Spotify = 2, Stream = 3 };

const char* entry_source_name(EntrySource s);
std::optional<EntrySource> entry_source_from_name(std::string_view name);

struct Entry {
  std::string path;      // file path, video address, "spotify:track:<id>", or http(s) address
  std::string title;     // caption shown in the queue
  double duration = 0;   // seconds; not finite when a stored entry had no known length
  EntrySource source = EntrySource::Local;

  bool operator==(const Entry&) const = default;
};

// {"path", "title", "duration" (null when not finite), "source"}. Dump compact for answers and
// events, with an indent of 2 for the state file.
Json to_json(const Entry& e);
Json to_json(EntrySource s);
// The compact form of to_json(e) appended to `out` without building the Json, for payloads of
// thousands of entries; false when a text is not valid UTF-8 (`out` may then hold part of it).
bool append_compact_json(std::string& out, const Entry& e);
// The indented form (common/json_writer.h) of to_json(e) as the value at `depth`, likewise.
bool append_indented_json(std::string& out, const Entry& e, int depth);

// The variant name of a unit enumeration: a string, or an object with exactly one key and null as
// its value ({"stream": null}). Any other form is an invalid type of `type_name`.
Result<std::string> enum_variant_name(const Json& v, const char* type_name);

// A length in seconds as JSON: the number, or null when it is not finite.
Json seconds_json(double seconds);

// A source is one of the four names, or an object with exactly one of them as key and null as value.
template <>
struct JsonDecode<EntrySource> {
  static Result<EntrySource> decode(const Json& v);
};

// Object (source may be left out: "local"; duration may be null) or array of 3 or 4 values.
template <>
struct JsonDecode<Entry> {
  static Result<Entry> decode(const Json& v);
};

}  // namespace nuvra
