/*
 * Converts queue entries to JSON and back. Writing has three forms with the same fields in the
 * same order: a Json object, compact text and indented text, the two texts being appended straight
 * to the caller's string. Reading checks each field's type and reports the first failure as an
 * error. A duration that is not finite is written as null, and null is read as NaN, so an infinite
 * one comes back as NaN.
 */
#include "playlist/records/entry.h"

#include <cmath>
#include <limits>

#include "common/json_writer.h"

namespace nuvra {

namespace {
// A name's position is the number of its EntrySource value, and casts in both directions rely on
// it. Another source also needs the mask in entry_source_name, the loop bound in
// entry_source_from_name and the text below changed.
constexpr const char* kSourceNames[] = {"local", "youtube", "spotify", "stream"};
constexpr const char* kExpectedSources = "expected one of `local`, `youtube`, `spotify`, `stream`";

Result<EntrySource> source_by_name(const std::string& name) {
  if (auto s = entry_source_from_name(name)) return *s;
  return fail("unknown variant `" + name + "`, " + kExpectedSources);
}
}  // namespace

const char* entry_source_name(EntrySource s) {
  // The mask keeps the index within the four names whatever number the value holds: 5 & 3 reads
  // position 1.
  return kSourceNames[static_cast<int>(s) & 3];
}

std::optional<EntrySource> entry_source_from_name(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (name == kSourceNames[i]) return static_cast<EntrySource>(i);
  return std::nullopt;
}

Json to_json(EntrySource s) { return entry_source_name(s); }

// JSON has no number for NaN or infinity, so both become null.
Json seconds_json(double seconds) { return std::isfinite(seconds) ? Json(seconds) : Json(nullptr); }

// On false, out already holds part of the entry, so the caller has to discard the text, as
// GrowingSnapshotText does by clearing its own.
bool append_compact_json(std::string& out, const Entry& e) {
  out += "{\"path\":";
  if (!append_json_string(out, e.path)) return false;
  out += ",\"title\":";
  if (!append_json_string(out, e.title)) return false;
  out += ",\"duration\":";
  out += seconds_json(e.duration).dump();
  out += ",\"source\":\"";
  // Needs no escaping, since the names are plain lower-case letters.
  out += entry_source_name(e.source);
  out += "\"}";
  return true;
}

// depth is the level of the closing brace, and the fields stand one level deeper. The opening
// brace gets no line break before it, so placing it is up to the caller. A false answer leaves a
// partial entry in out, as in the compact form.
bool append_indented_json(std::string& out, const Entry& e, int depth) {
  out += '{';
  append_json_newline(out, depth + 1);
  out += "\"path\": ";
  if (!append_json_string(out, e.path)) return false;
  out += ',';
  append_json_newline(out, depth + 1);
  out += "\"title\": ";
  if (!append_json_string(out, e.title)) return false;
  out += ',';
  append_json_newline(out, depth + 1);
  out += "\"duration\": ";
  out += std::isfinite(e.duration) ? f64_text(e.duration) : "null";
  out += ',';
  append_json_newline(out, depth + 1);
  out += "\"source\": \"";
  out += entry_source_name(e.source);
  out += '"';
  append_json_newline(out, depth);
  out += '}';
  return true;
}

Json to_json(const Entry& e) {
  Json j = Json::object();
  // The object's members are a vector: room for all four at once, or each insertion moves the
  // texts added before it.
  j.get_ref<Json::object_t&>().reserve(4);
  j["path"] = e.path;
  j["title"] = e.title;
  j["duration"] = seconds_json(e.duration);
  j["source"] = entry_source_name(e.source);
  return j;
}

Result<std::string> enum_variant_name(const Json& v, const char* type_name) {
  if (v.is_string()) return v.get<std::string>();
  // A variant may also be written as an object with one key and a null value: {"local": null}
  // reads like "local". A second key or another value is an error.
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) return v.begin().key();
  return fail("invalid type: " + describe_json(v) + ", expected enum " + type_name);
}

Result<EntrySource> JsonDecode<EntrySource>::decode(const Json& v) {
  auto name = enum_variant_name(v, "EntrySource");
  if (!name) return name.take_error();
  return source_by_name(*name);
}

Result<Entry> JsonDecode<Entry>::decode(const Json& v) {
  Entry e;
  // Kept apart from e so that a missing source can be told from a given one; it becomes Local once
  // the record is decoded.
  std::optional<EntrySource> source;
  // The readers hold references to e and source, so both must live until decode_record has
  // returned.
  std::vector<RecordField> fields{
      required_field("path", e.path),
      required_field("title", e.title),
      RecordField{"duration", false,
                  [&e](const Json* d) -> Result<void> {
                    if (d->is_null()) {
                      e.duration = std::numeric_limits<double>::quiet_NaN();
                      return {};
                    }
                    // Whole numbers pass too and are converted: 180 is read as 180.0.
                    if (!d->is_number())
                      return fail("invalid type: " + describe_json(*d) + ", expected f64");
                    e.duration = d->get<double>();
                    return {};
                  }},
      RecordField{"source", true,
                  [&source](const Json* s) -> Result<void> {
                    // Only an absent field is accepted without a name; a JSON null goes on to
                    // enum_variant_name and fails there.
                    if (!s) return {};
                    auto r = JsonDecode<EntrySource>::decode(*s);
                    if (!r) return r.take_error();
                    source = *r;
                    return {};
                  }},
  };
  if (auto r = decode_record(v, "struct Entry", fields); !r) return r.take_error();
  e.source = source.value_or(EntrySource::Local);
  return e;
}

}  // namespace nuvra
