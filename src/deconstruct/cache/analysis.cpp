/*
 * Turns analysis records into JSON and back. Text passes through the strict parser into
 * analysis_from_json, where a list of fields fills the record and the first failure's reason is
 * handed up to the caller. Beyond the types of the values, the reading side checks that the
 * generation is a plain name; the writing side does not repeat that check.
 */
#include "deconstruct/cache/analysis.h"

#include "app/core/decode.h"
#include "common/strict_json.h"

namespace nuvra::deconstruct {

namespace {

// The generation names a folder inside the entry: a plain name only, so a record can never send
// the reader (or a later deletion) outside the entry.
bool plain_name(std::string_view s) {
  // Empty is allowed: the stem files then lie in the entry folder itself.
  if (s.empty()) return true;
  if (s == "." || s == "..") return false;
  for (char c : s)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace

}  // namespace nuvra::deconstruct

namespace nuvra {

// Has to be declared before analysis_from_json, whose `stems` field is read element by element
// through it.
template <>
struct JsonDecode<deconstruct::StemDef> {
  static Result<deconstruct::StemDef> decode(const Json& v) {
    deconstruct::StemDef s;
    auto r = decode_record(v, "struct StemDef",
                           {required_field("id", s.id), required_field("kind", s.kind),
                            optional_field("parent", s.parent), optional_field("hz", s.hz)});
    if (!r) return r.take_error();
    return s;
  }
};

}  // namespace nuvra

namespace nuvra::deconstruct {

Result<Analysis> analysis_from_json(const Json& v) {
  Analysis a;
  // Written by hand because this field needs a check on its content as well as its type. The
  // lambda writes into `a` by reference, so `a` must outlive the decode_record call.
  RecordField generation{"generation", true, [&a](const Json* g) -> Result<void> {
                           // A null pointer stands for an absent value and leaves the generation
                           // empty instead of failing.
                           if (!g) {
                             a.generation.clear();
                             return {};
                           }
                           auto s = JsonDecode<std::string>::decode(*g);
                           if (!s) return s.take_error();
                           // A value such as "../x" is refused here for its slash, before it can
                           // become part of a path.
                           if (!plain_name(*s)) return fail("invalid value: generation `" + *s + "` is not a plain name");
                           a.generation = *s;
                           return {};
                         }};
  // The order of the fields matters: the array form of a record is matched to them by position.
  auto r = decode_record(v, "struct Analysis",
                         {required_field("engine", a.engine), required_field("path", a.path),
                          required_field("sample_rate", a.sample_rate), required_field("frames", a.frames),
                          required_field("stems", a.stems), required_field("created", a.created),
                          required_field("bytes", a.bytes), generation});
  if (!r) return r.take_error();
  return a;
}

Result<Analysis> parse_analysis(std::string_view text) {
  auto v = parse_strict_json(text);
  if (!v) return v.take_error();
  return analysis_from_json(*v);
}

Json to_json(const StemDef& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["kind"] = s.kind;
  // An unset value leaves its key out rather than writing null.
  if (s.parent) j["parent"] = *s.parent;
  if (s.hz) j["hz"] = *s.hz;
  return j;
}

Json to_json(const Analysis& a) {
  Json stems = Json::array();
  // The order must be kept, since a stem's index in this array is the number in its file name,
  // stem-<i>.pcm.
  for (const auto& s : a.stems) stems.push_back(to_json(s));
  Json j = Json::object();
  j["engine"] = a.engine;
  j["path"] = a.path;
  j["sample_rate"] = a.sample_rate;
  j["frames"] = a.frames;
  j["stems"] = std::move(stems);
  j["created"] = a.created;
  j["bytes"] = a.bytes;
  j["generation"] = a.generation;
  return j;
}

}  // namespace nuvra::deconstruct
